#include "pelindor/aerodata/WaypointTypes.h"

#include <algorithm>
#include <cmath>

#include "pelindor/aerodata/MaskedBlob.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"

namespace {

bool inClass(int code, unsigned mask)
{
    const auto bit = static_cast<unsigned>(code);
    return bit < 32 && (mask >> bit & 1u);
}

constexpr unsigned bitOf(int code) { return 1u << code; }

constexpr unsigned kAirfields = bitOf(WaypointTypeAerodrome) | bitOf(WaypointTypeHeliport) |
                                bitOf(WaypointTypeSeaplaneBase) | bitOf(WaypointTypeMicrolight) |
                                bitOf(WaypointTypeGliderField);
constexpr unsigned kNavaids = bitOf(WaypointTypeDME) | bitOf(WaypointTypeNDB) | bitOf(WaypointTypeVOR) |
                              bitOf(WaypointTypeNDBDME) | bitOf(WaypointTypeVORDME) | bitOf(WaypointTypeTACAN) |
                              bitOf(WaypointTypeVORTAC);
constexpr unsigned kPlaces = bitOf(WaypointTypeMountain) | bitOf(WaypointTypeLocality);
constexpr unsigned kRunwayAirfields =
    bitOf(WaypointTypeAerodrome) | bitOf(WaypointTypeMicrolight) | bitOf(WaypointTypeGliderField);

BaseString* recordText(BaseObject* record, const char* key)
{
    auto* dictionary = dynamic_cast<BaseDictionary*>(record);
    return dictionary ? dictionary->stringForCStringKey(key, nullptr) : nullptr;
}

double recordNumber(BaseObject* record, const char* key)
{
    auto* dictionary = dynamic_cast<BaseDictionary*>(record);
    return dictionary ? dictionary->doubleForCStringKey(key, 0.0) : 0.0;
}

} // namespace

bool isAirfieldType(int code) { return inClass(code, kAirfields); }
bool isNavaidType(int code) { return inClass(code, kNavaids); }
bool isAirfieldOrPlaceType(int code) { return inClass(code, kAirfields | kPlaces); }
bool isRunwayAirfieldType(int code) { return inClass(code, kRunwayAirfields); }

int geoIndexForPosition(double latitude, double longitude)
{
    // The pole and the meridian at 180° E belong to the last row and to the
    // first column, so that every position has a cell inside the grid.
    const int row = std::clamp(static_cast<int>(std::floor(latitude)), -90, 89);
    int column = static_cast<int>(std::floor(longitude));
    if (column == 180)
        column = -180;
    return row * 360 + column + 32580;
}

int compareRecordsByIdentifier(void*, BaseObject* a, BaseObject* b)
{
    BaseString* left = recordText(a, "waypoint_id");
    BaseString* right = recordText(b, "waypoint_id");
    const std::string_view l = left ? left->view() : std::string_view();
    const std::string_view r = right ? right->view() : std::string_view();
    const int order = l.compare(r);
    return (order > 0) - (order < 0);
}

int compareRecordsByCurrentDistance(void*, BaseObject* a, BaseObject* b)
{
    const double l = recordNumber(a, "current_distance");
    const double r = recordNumber(b, "current_distance");
    return (l > r) - (l < r);
}

BaseObject* decodeWaypointDataBlob(const BaseString* text)
{
    BaseBuffer* payload = dataFromMaskedBuffer(base64DecodeString(text));
    return payload ? parseJsonBuffer(payload) : nullptr;
}
