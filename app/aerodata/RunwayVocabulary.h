// RunwayVocabulary: the runway words and numbers of the waypoint screens and
// the map: surface codes and their texts, runway sizes in the user's length
// unit, and the true direction of an aerodrome's main runway.
#pragma once

#include <string>

#include "platform/foundation/NSDictionary.h"

class RunwayVocabulary {
public:
    // The first of "ASP", "CON", "TURF", "GRS", "GRASS", "GRVL", "GRAV",
    // "GVL", "DIRT", "SAN", "SNO", "ICE", "WATER" the text contains, in any
    // case, decides the code; 0 for none.
    static int surfaceFromString(const std::string& text);
    // "Asphalt" (1) to "Water" (9); "Unknown" for 0 and any other code.
    static std::string surfaceForSurfaceID(long long code);
    // "<length> <unit>" from feet, rounded to a whole unit of the settings'
    // runway length unit ("ft" or "m").
    static std::string formattedWithUnitRunwaySize(long long lengthFeet);
    // A size text in metres ("1200 x 30") in the settings' runway length
    // unit, each number cut to a whole one; "Invalid runway size" unless
    // the text splits into exactly two parts at " x ".
    static std::string formattedWithUnitRunwaySize(const std::string& sizeInMetres);
    // "<length> <unit> x <width> <unit>" from feet, rounded to whole units
    // of the settings' runway length unit ("ft" or "m").
    static std::string formattedWithUnitRunwayLength(long long lengthFeet, long long widthFeet);
    // The true direction of the record's main runway axis (0 to 180, the
    // magnetic declination at the record's position added), for the runway
    // symbol; a direction of 0 or less unchanged.
    static int mainRunwayOrientation(const NSDictionary* waypoint);
    // The same for a magnetic direction and a declination in degrees east;
    // a declination that is not a number gives 0.
    static int mainRunwayOrientation(long long orientation, double declination);
};
