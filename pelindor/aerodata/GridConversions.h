#pragma once

#include <string>

// Conversions between WGS 84 latitude and longitude (degrees) and the grids
// of the coordinate formats, in both directions. Forward conversions give the
// grid values; reverse ones check the grid reference first and return 0 with
// the position, or the number of the faulty field with the reason written
// into `message` (when given), leaving the outputs unset.
class GridConversions {
public:
    // ---- UTM and UPS ----------------------------------------------------------
    // False outside latitudes −80..84 (or for a longitude that is not finite). With bands the letter is the latitude
    // band and the Norway and Svalbard zones apply; otherwise it is "N" or "S".
    // The northing is cut toward zero to whole metres.
    static bool utmFromLatLon(double latitude, double longitude, bool bands, int& zone, char& letter,
        double& easting, double& northing);
    static int latLonFromUtm(int zone, char band, double easting, double northing, double& latitude,
        double& longitude, std::string* message);
    static void upsFromLatLon(double latitude, double longitude, char& letter, double& easting, double& northing);
    static int latLonFromUps(char letter, double easting, double northing, double& latitude, double& longitude,
        std::string* message);

    // ---- MGRS, with `precision` 3, 4 or 5 digits per coordinate ---------------------
    // Empty for a position off the earth.
    static std::string mgrsFromLatLon(double latitude, double longitude, int precision);
    // `text` is the whole reference, without blanks, upper case.
    static int latLonFromMgrs(const std::string& text, int precision, double& latitude, double& longitude,
        std::string* message);

    // ---- Irish Grid ------------------------------------------------------------------
    static void irishFromLatLon(double latitude, double longitude, double& easting, double& northing);
    static int latLonFromIrish(double easting, double northing, double& latitude, double& longitude,
        std::string* message);
    // With the 100 km square letter; easting and northing within the square.
    // False outside the squares of the letter table.
    static bool irishSquareFromLatLon(double latitude, double longitude, char& letter, double& easting,
        double& northing);
    static int latLonFromIrishSquare(char letter, double easting, double northing, double& latitude,
        double& longitude, std::string* message);

    // ---- British National Grid ---------------------------------------------------
    static void britishFromLatLon(double latitude, double longitude, double& easting, double& northing);
    static int latLonFromBritish(double easting, double northing, double& latitude, double& longitude,
        std::string* message);
    // With the two letters of the 100 km square; easting and northing within
    // it. False outside the squares of the letter table.
    static bool britishSquareFromLatLon(double latitude, double longitude, std::string& letters,
        double& easting, double& northing);
    static int latLonFromBritishSquare(const std::string& letters, double easting, double northing,
        double& latitude, double& longitude, std::string* message);

    // ---- New Zealand, Switzerland, Sweden ------------------------------------------
    static void nzmgFromLatLon(double latitude, double longitude, double& easting, double& northing);
    static int latLonFromNzmg(double easting, double northing, double& latitude, double& longitude,
        std::string* message);
    static void nztmFromLatLon(double latitude, double longitude, double& easting, double& northing);
    static void latLonFromNztm(double easting, double northing, double& latitude, double& longitude);
    static void swissFromLatLon(double latitude, double longitude, double& east, double& north);
    static void latLonFromSwiss(double east, double north, double& latitude, double& longitude);
    static void rt90FromLatLon(double latitude, double longitude, double& northing, double& easting);
    static void latLonFromRt90(double northing, double easting, double& latitude, double& longitude);
    static void swerefFromLatLon(double latitude, double longitude, double& northing, double& easting);
    static void latLonFromSweref(double northing, double easting, double& latitude, double& longitude);

    // The range test of a typed grid value: 0 inside min..max (edges
    // included), else `field` with "'label' cannot be smaller/bigger than …".
    static int checkRange(double value, double min, double max, const char* label, int field, std::string* message);
};
