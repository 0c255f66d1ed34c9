// CalibratedChartWriter: the demo's approach charts of its main aerodrome,
// drawn with Cairo and marked "Synthetic — not for navigation": a calibrated
// chart (a picture and the ".cac" box it covers: a frame, the runway and a
// grid at known coordinates) for the map, and a one-page chart PDF to import.
#pragma once

#include <string>
#include <vector>

#include "tools/flight/FlightPlan.h"

class CalibratedChartWriter {
public:
    // The area the picture covers, degrees.
    struct Box {
        double startLongitude, startLatitude, endLongitude, endLatitude;
    };
    static constexpr int kPictureSize = 800;  // pixels, square
    static constexpr double kGridStep = 0.05; // degrees between grid lines
    static constexpr double kMaxRadius = 5;   // nautical miles
    static constexpr double kChartScale = 250000;
    // The chart's paper colour, which fills the picture between its lines.
    static constexpr unsigned char kPaper[3] = {246, 232, 176};

    explicit CalibratedChartWriter(Aerodrome aerodrome = FlightPlan::demo().aerodrome);

    const Aerodrome& aerodrome() const noexcept { return aerodrome_; }
    // Twice the radius around the aerodrome, as square on the ground.
    Box box() const;
    // The picture's pixel (from the top left) of a position.
    std::pair<double, double> pixelOf(double latitude, double longitude) const;

    // Writes "<ICAO>/<ICAO>_VAC.png" and "<ICAO>/<ICAO>_VAC.cac" under the
    // charts folder; the paths written, none when a file could not be.
    std::vector<std::string> writeCalibrated(const std::string& chartsFolder) const;
    // Writes "<icao>_vac.pdf" (one page) into the folder; its path, or
    // nothing when it could not be written.
    std::string writePdf(const std::string& folder) const;

private:
    bool writePicture(const std::string& path) const;
    bool writeDescription(const std::string& path, const std::string& pictureName) const;

    Aerodrome aerodrome_;
};
