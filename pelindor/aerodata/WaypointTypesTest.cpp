#include "pelindor/aerodata/WaypointTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "pelindor/aerodata/MaskedBlob.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"

namespace {

TEST(WaypointTypesTest, ClassesOfCodes)
{
    const struct {
        int code;
        bool airfield, navaid, place;
    } cases[] = {
        {0, false, false, false},  {1, true, false, true},    {2, false, false, false}, {3, false, false, false},
        {4, true, false, true},    {5, true, false, true},    {6, true, false, true},   {7, true, false, true},
        {8, false, false, false},  {9, false, false, false},  {10, false, true, false}, {16, false, true, false},
        {17, false, false, false}, {30, false, false, true},  {31, false, false, true}, {-1, false, false, false},
        {-31, false, false, false}, {33, false, false, false}, {1 << 30, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAirfieldType(c.code), c.airfield) << c.code;
        EXPECT_EQ(isNavaidType(c.code), c.navaid) << c.code;
        EXPECT_EQ(isAirfieldOrPlaceType(c.code), c.place) << c.code;
    }
    EXPECT_TRUE(isRunwayAirfieldType(6));
    EXPECT_FALSE(isRunwayAirfieldType(4));
}

TEST(WaypointTypesTest, GeoIndexFloorsEachCoordinate)
{
    EXPECT_EQ(geoIndexForPosition(-0.5, -0.5), 32219);
    EXPECT_EQ(geoIndexForPosition(0, 0), 32580);
    EXPECT_EQ(geoIndexForPosition(46.95, 7.9), 46 * 360 + 7 + 32580);
    // The pole and the 180° meridian stay inside the 180 x 360 grid.
    EXPECT_EQ(geoIndexForPosition(90, 179.5), 180 * 360 - 1);
    EXPECT_EQ(geoIndexForPosition(-90, -180), 0);
    EXPECT_EQ(geoIndexForPosition(10.5, 180), 100 * 360);
}

BaseDictionary* record(const char* identifier, double distance)
{
    auto* dictionary = new (0) BaseDictionary();
    dictionary->setCStringForCStringKey(identifier, "waypoint_id");
    dictionary->setDoubleForCStringKey(distance, "current_distance", 1);
    return dictionary;
}

TEST(WaypointTypesTest, SortsByIdentifierThenByDistance)
{
    BaseAutoreleasePool pool;
    auto* list = new (0) BaseArray();
    list->addObject(record("LSGG", 1200));
    list->addObject(record("EDDF", 350.5));
    list->addObject(record("lfsb", 80));
    list->sortUsingFunction(compareRecordsByIdentifier, nullptr, 0);
    std::string order;
    for (uint32_t i = 0; i < list->count(); ++i)
        order += static_cast<BaseDictionary*>(list->objectAtIndex(i))->stringForCStringKey("waypoint_id", nullptr)->view();
    EXPECT_EQ(order, "EDDFLSGGlfsb");
    list->sortUsingFunction(compareRecordsByCurrentDistance, nullptr, 0);
    EXPECT_EQ(static_cast<BaseDictionary*>(list->firstObject())->doubleForCStringKey("current_distance", 0), 80);
    EXPECT_EQ(static_cast<BaseDictionary*>(list->lastObject())->doubleForCStringKey("current_distance", 0), 1200);
}

BaseString* maskedText(const std::string& payload)
{
    Ref<NSData> blob = NSDataMask::maskedRepresentation(NSData::dataWithBytes(payload.data(), payload.size()).get());
    return base64Encode(blob->bytes(), blob->length());
}

TEST(WaypointTypesTest, DecodesTheMaskedDataColumn)
{
    BaseAutoreleasePool pool;
    auto* decoded = dynamic_cast<BaseDictionary*>(decodeWaypointDataBlob(maskedText(R"({"len_ft":"2600","sfc_ty":1})")));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->intForCStringKey("len_ft", 0), 2600);
    EXPECT_EQ(decoded->intForCStringKey("sfc_ty", 0), 1);

    EXPECT_EQ(decodeWaypointDataBlob(maskedText("not json")), nullptr);
    EXPECT_EQ(decodeWaypointDataBlob(BaseString::stringWithCString("eyJhIjoxfQ==")), nullptr); // plain, unmasked
    EXPECT_EQ(decodeWaypointDataBlob(BaseString::stringWithCString("!!!")), nullptr);
    EXPECT_EQ(decodeWaypointDataBlob(nullptr), nullptr);
}

} // namespace
