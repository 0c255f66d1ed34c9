#include "pelindor/aerodata/ZoneDrawingRecords.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/MaskedBlob.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Little-endian bytes laid out by hand, so the codec is held to the layout
// and not only to itself.
template <typename Word>
std::string le(Word word)
{
    std::string bytes;
    for (std::size_t i = 0; i < sizeof word; ++i)
        bytes.push_back(static_cast<char>(static_cast<uint8_t>(word >> (8 * i))));
    return bytes;
}
std::string le64(double value) { return le(std::bit_cast<uint64_t>(value)); }
std::string le32(float value) { return le(std::bit_cast<uint32_t>(value)); }

std::string pointBytes(uint8_t type, double longitude, double latitude)
{
    return std::string(1, static_cast<char>(type)) + le64(longitude) + le64(latitude);
}

TEST(ZoneDrawingRecordsTest, EncodesTheLittleEndianLayoutOfEveryRecordType)
{
    const std::vector<ZoneDrawingRecord> records = {
        ZoneDrawingRecord::moveTo(8.5, 47.25),
        ZoneDrawingRecord::lineTo(-8.125, -47.5),
        ZoneDrawingRecord::arc(6.0, 49.5, 350.0f, 10.0f, 9260.0f, false),
        ZoneDrawingRecord::arc(6.0, 49.5, 10.0f, 350.0f, 1852.0f, true),
        ZoneDrawingRecord::circle(-179.75, 0.5, 4630.5f),
    };
    const std::string expected =
        pointBytes(1, 8.5, 47.25) + pointBytes(0, -8.125, -47.5) + pointBytes(2, 6.0, 49.5) + le32(350.0f) +
        le32(10.0f) + le32(9260.0f) + std::string(1, '\1') + pointBytes(2, 6.0, 49.5) + le32(10.0f) +
        le32(350.0f) + le32(1852.0f) + std::string(1, '\0') + pointBytes(3, -179.75, 0.5) + le32(4630.5f);
    ASSERT_EQ(expected.size(), 17u + 17u + 30u + 30u + 21u);

    const std::string encoded = ZoneDrawingRecords::encode(records);
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(ZoneDrawingRecords::decode(expected.data(), expected.size()), records);
}

TEST(ZoneDrawingRecordsTest, StepsOverUnknownTypesAndStopsAtATruncatedRecord)
{
    // Type 7 is stepped over as 17 bytes whatever its content; a circle cut
    // short by the end of the data is dropped.
    const std::string unknown = std::string(1, '\7') + std::string(16, '\3');
    const std::string circle = pointBytes(3, 1.0, 2.0) + le32(500.0f);
    const std::string bytes =
        pointBytes(1, 1.0, 2.0) + unknown + pointBytes(0, 3.0, 4.0) + circle + circle.substr(0, 20);
    const std::vector<ZoneDrawingRecord> expected = {ZoneDrawingRecord::moveTo(1.0, 2.0),
                                                     ZoneDrawingRecord::lineTo(3.0, 4.0),
                                                     ZoneDrawingRecord::circle(1.0, 2.0, 500.0f)};
    EXPECT_EQ(ZoneDrawingRecords::decode(bytes.data(), bytes.size()), expected);
    EXPECT_TRUE(ZoneDrawingRecords::decode(bytes.data(), 0).empty());
}

TEST(ZoneDrawingRecordsTest, OutlineTextsReadBackAndOtherTextsHaveNoOutline)
{
    BaseAutoreleasePool pool;
    const std::vector<ZoneDrawingRecord> records = {
        ZoneDrawingRecord::moveTo(5.9, 49.6), ZoneDrawingRecord::lineTo(6.1, 49.6),
        ZoneDrawingRecord::arc(6.0, 49.6, 90.0f, 270.0f, 5556.0f, true), ZoneDrawingRecord::lineTo(5.9, 49.5)};
    // Different masking words give different texts that read back the same.
    BaseString* first = ZoneDrawingRecords::outlineText(records, 0x12345678);
    BaseString* second = ZoneDrawingRecords::outlineText(records, 0x9abcdef0);
    EXPECT_NE(first->view(), second->view());
    for (BaseString* text : {first, second}) {
        const auto decoded = ZoneDrawingRecords::fromOutlineText(text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, records);
    }
    // The polygon takes the line and move points only.
    BasePolygon* polygon = BasePolygon::fromZonePolygonBlob(first, false);
    ASSERT_NE(polygon, nullptr);
    ASSERT_EQ(polygon->pointCount(), 3);
    EXPECT_DOUBLE_EQ(polygon->xAt(2), 5.9);
    EXPECT_DOUBLE_EQ(polygon->yAt(2), 49.5);

    // A circle alone has no corner points but an outline.
    BaseString* circle = ZoneDrawingRecords::outlineText({ZoneDrawingRecord::circle(6, 49, 9260)}, 7);
    EXPECT_EQ(ZoneDrawingRecords::fromOutlineText(circle)->size(), 1u);
    EXPECT_EQ(BasePolygon::fromZonePolygonBlob(circle, false)->pointCount(), 0);

    for (const char* text : {"<?xml version=\"1.0\"?><plist/>", "", "AAAA"})
        EXPECT_FALSE(ZoneDrawingRecords::fromOutlineText(BaseString::stringWithCString(text))) << text;
    EXPECT_FALSE(ZoneDrawingRecords::fromOutlineText(nullptr));
}

} // namespace
