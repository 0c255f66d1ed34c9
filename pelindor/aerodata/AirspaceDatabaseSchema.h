// AirspaceDatabaseSchema: the "zones" table that every airspace database
// holds (the installed airspace databases, "airspaces.db" among the
// resources, and the user database, which receives imported airspaces), the
// bound statement that writes one zone, and the box test of area queries.
//
// Columns: id (key), zone_identifier, zone_name, zone_class (class code,
// AirspaceClassFilter.h), zone_lower and zone_upper (limits as shown),
// zone_min_alt and zone_max_alt (whole feet), zone_polygon (the outline,
// ZoneDrawingRecords.h), zone_min_lon, zone_min_lat, zone_max_lon,
// zone_max_lat (the outline's box, degrees), label_lat and label_lon,
// geoindextl (10-degree cell of the box centre), zone_country, custom (1 for
// an imported zone) and user_tag (the user file it came from).
//
// A zone across ±180° keeps a box split there: zone_min_lon is its western
// edge east of the meridian and zone_max_lon its eastern edge west of it, so
// zone_min_lon > zone_max_lon; the box is [zone_min_lon, 180] and
// [-180, zone_max_lon]. Every other box has zone_min_lon <= zone_max_lon.
#pragma once

#include <optional>
#include <string>
#include <vector>

class BaseArray;
class BaseString;
class SQLWrapper;

// One zone as the import writes it; texts are UTF-8.
struct ZoneRow {
    std::string name;
    int zoneClass = 0;
    std::string lower, upper;
    int minAltitude = 0, maxAltitude = 0;
    std::string polygon;
    double minLongitude = 0, minLatitude = 0, maxLongitude = 0, maxLatitude = 0;
    // Both or none.
    std::optional<double> labelLatitude, labelLongitude;
    std::string country;
    int custom = 0;
    std::string userTag;
    // Left out (NULL) when empty.
    std::string identifier;
};

class AirspaceDatabaseSchema {
public:
    // The zones table with the indexes of the area queries and of the
    // deletion by tag.
    static const char* zonesTableSQL();
    // A whole script for a new airspace database: zones and "bake", empty,
    // inside one transaction.
    static const char* airspaceDatabaseScript();

    // Inserts the row with every value bound (no text of it becomes SQL);
    // geoindextl is computed from the box. False when SQLite refuses it. The
    // caller owns the transaction around a file's rows.
    [[nodiscard]] static bool insertZone(SQLWrapper* database, const ZoneRow& row);
    // geoindextl of a box: the centre's longitude and latitude, each rounded
    // to the nearest whole degree (halves away from zero) and divided by 10
    // truncating, as lonCell + 36 * latCell + 342. A box split at ±180° has
    // its centre on the meridian side.
    static int geoIndexForBox(double minLongitude, double minLatitude, double maxLongitude, double maxLatitude);

    // The WHERE condition of zones whose box overlaps the query box
    // (strictly: touching edges do not count), with its values appended to
    // `parameters` in order. The query box is clamped to ±90° and, when it
    // reaches beyond ±180°, cut there with the part beyond folded onto the
    // other side; split zone boxes are matched on both sides.
    static std::string boxOverlapCondition(double west, double south, double east, double north,
                                           BaseArray* parameters);
    // The same with the values appended to `values`, each placeholder
    // written as `placeholder` (such as "CAST(? AS REAL)" for a connection
    // that binds every value as text).
    static std::string boxOverlapCondition(double west, double south, double east, double north,
                                           std::vector<double>& values, const char* placeholder = "?");
};
