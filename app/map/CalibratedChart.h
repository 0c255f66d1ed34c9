#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// A calibrated approach chart: a chart picture and the box (degrees) it
// covers, read from its ".cac" property list. It is offered within twice
// its radius of the aerodrome; charts of equal integer scale are
// alternatives of each other, known by their tags.
class CalibratedChart : public NSObject {
public:
    // The chart of a ".cac" file's bytes whose picture lies in `folder`; nil
    // when the bytes are no property-list dictionary naming a picture file.
    static Ref<CalibratedChart> chartWithData(const void* bytes, std::size_t length, const std::string& folder);
    // The chart of the ".cac" file; nil when it does not read.
    static Ref<CalibratedChart> chartWithContentsOfFile(const std::string& path);

    // Full path of the picture shown (an alternative's once switched).
    std::string imagePath;
    double startLongitude = 0;
    double startLatitude = 0;
    double endLongitude = 0;
    double endLatitude = 0;
    double maxRadius = 0; // nautical miles
    double chartScale = 0;
    std::string tag;
    // Tag -> picture path, once alternatives were looked for and found.
    std::map<std::string, std::string> alternateCharts;
    std::string selectedChart;

private:
    CalibratedChart() = default;
};
