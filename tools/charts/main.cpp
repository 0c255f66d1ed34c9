// charts <folder>: writes the demo's approach charts of its main aerodrome
// into the folder: the calibrated chart in "app_charts/<ICAO>/" (the picture
// and its ".cac"), and "<icao>_vac.pdf" to import. Prints each file written.
#include <cstdio>
#include <string>

#include "tools/charts/CalibratedChartWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const CalibratedChartWriter writer;
    std::vector<std::string> written = writer.writeCalibrated(folder + "/app_charts");
    const std::string pdf = writer.writePdf(folder);
    if (written.empty() || pdf.empty()) {
        std::fprintf(stderr, "%s: cannot write the charts into %s\n", argv[0], folder.c_str());
        return 1;
    }
    written.push_back(pdf);
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    return 0;
}
