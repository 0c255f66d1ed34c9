// ZoneDrawingRecords: the binary outline of an airspace zone, a sequence of
// drawing records packed one after another, every number little-endian:
//
//   type 0 line to a point  17 bytes: longitude, latitude (64-bit floats)
//   type 1 move to a point  17 bytes: the same
//   type 2 arc              30 bytes: centre longitude, centre latitude
//                           (64-bit floats), start bearing, end bearing
//                           (32-bit floats, degrees clockwise from true
//                           north), radius (32-bit float, metres), direction
//                           (1 byte: 0 clockwise, 1 counter-clockwise)
//   type 3 circle           21 bytes: centre longitude, centre latitude,
//                           radius (32-bit float, metres)
//
// A record whose type byte is above 3 is stepped over as 17 bytes; a record
// cut short by the end of the data ends the outline. The "zone_polygon"
// column keeps the records as Base64 text of a masked blob (MaskedBlob.h).
// This is the one writer and reader of the layout: the import encodes with
// it, the area cache, the polygons and the map's list decode with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BaseString;

struct ZoneDrawingRecord {
    enum Type : uint8_t { LineTo = 0, MoveTo = 1, Arc = 2, Circle = 3 };

    Type type = LineTo;
    // The point, or the centre of an arc or circle; degrees, east and north
    // positive.
    double longitude = 0, latitude = 0;
    // Arcs only.
    float startBearing = 0, endBearing = 0;
    bool clockwise = true;
    // Arcs and circles, metres.
    float radius = 0;

    static ZoneDrawingRecord lineTo(double longitude, double latitude);
    static ZoneDrawingRecord moveTo(double longitude, double latitude);
    static ZoneDrawingRecord arc(double centreLongitude, double centreLatitude, float startBearing,
                                 float endBearing, float radius, bool clockwise);
    static ZoneDrawingRecord circle(double centreLongitude, double centreLatitude, float radius);

    bool operator==(const ZoneDrawingRecord&) const = default;
};

class ZoneDrawingRecords {
public:
    static constexpr std::size_t kPointRecordSize = 17;
    static constexpr std::size_t kArcRecordSize = 30;
    static constexpr std::size_t kCircleRecordSize = 21;

    // The packed records.
    static std::string encode(const std::vector<ZoneDrawingRecord>& records);
    // The records of the bytes, unknown types left out.
    static std::vector<ZoneDrawingRecord> decode(const void* bytes, std::size_t length);

    // The column text: Base64 of the records masked with the word (a fresh
    // random word per outline in the import; fixed words in tests). Owned by
    // the current pool.
    static BaseString* outlineText(const std::vector<ZoneDrawingRecord>& records, uint32_t word);
    // The records of a column text; nothing when the text is not a masked
    // blob (a property-list text, for instance): the zone has no outline.
    static std::optional<std::vector<ZoneDrawingRecord>> fromOutlineText(const BaseString* text);
};
