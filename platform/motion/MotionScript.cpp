#include "platform/motion/MotionScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t kFields = 7;

}  // namespace

MotionScript MotionScript::read(std::string_view text)
{
    MotionScript script;
    std::size_t line = 0;
    const auto skip = [&](const std::string& reason) {
        ++script.skipped;
        script.problems.push_back("line " + std::to_string(line) + ": " + reason);
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string row(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#' || (line == 1 && row.rfind("time,", 0) == 0))
            continue;
        std::vector<double> values;
        bool readable = true;
        for (std::size_t at = 0;;) {
            const std::size_t comma = row.find(',', at);
            const std::string field = row.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* stop = nullptr;
            values.push_back(std::strtod(field.c_str(), &stop));
            readable = readable && !field.empty() && *stop == '\0' && std::isfinite(values.back());
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        if (values.size() != kFields) {
            skip(std::to_string(values.size()) + " fields instead of 7");
        } else if (!readable) {
            skip("a field is not a number");
        } else if (!script.samples.empty() && values[0] < script.samples.back().time) {
            skip("time runs backwards");
        } else {
            script.samples.push_back({values[0], {values[1], values[2], values[3]}, {values[4], values[5], values[6]}});
        }
    }
    return script;
}

MotionScript::Sample MotionScript::sampleAt(double seconds) const
{
    // The last sample whose time has come.
    const auto after = std::upper_bound(samples.begin(), samples.end(), seconds,
                                        [](double t, const Sample& sample) { return t < sample.time; });
    if (after == samples.begin())
        return Sample{};
    return *(after - 1);
}
