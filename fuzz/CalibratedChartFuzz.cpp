// Feeds arbitrary bytes as a ".cac" calibrated chart description: the reader
// answers a chart or nothing, never crashes, and a chart it answers shows a
// picture of its own folder only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/map/CalibratedChart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::string folder = "/charts/LFMN";
    Ref<CalibratedChart> chart = CalibratedChart::chartWithData(data, size, folder);
    if (!chart)
        return 0;
    const std::string name = chart->imagePath.substr(folder.size() + 1);
    if (chart->imagePath.compare(0, folder.size() + 1, folder + "/") != 0 || name.empty() || name == "." ||
        name == ".." || name.find('/') != std::string::npos)
        std::abort();
    return 0;
}
