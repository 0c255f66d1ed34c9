/*
 * Reads a motion script into samples ordered by time and looks up the one in force at a given
 * moment. read() keeps good lines and records the others; sampleAt() relies on the order that
 * read() has kept.
 */
#include "platform/motion/MotionScript.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codec/NumberRows.h"

namespace {

constexpr std::size_t kFields = 7;

}  // namespace

MotionScript MotionScript::read(std::string_view text)
{
    MotionScript script;
    NumberRows::forEach(text, [&](const NumberRows::Row& row) {
        const std::vector<double>& values = row.values;
        const auto skip = [&](const std::string& reason) {
            ++script.skipped;
            script.problems.push_back("line " + std::to_string(row.line) + ": " + reason);
        };
        // The count is checked first, so the seven values exist when they are used. A time equal
        // to the last kept one is accepted.
        if (values.size() != kFields)
            skip(std::to_string(values.size()) + " fields instead of 7");
        else if (!row.readable)
            skip("a field is not a number");
        else if (!script.samples.empty() && values[0] < script.samples.back().time)
            skip("time runs backwards");
        else
            script.samples.push_back({values[0], {values[1], values[2], values[3]}, {values[4], values[5], values[6]}});
    });
    return script;
}

// Finds the first sample later than `seconds` and steps back one. With samples at 1, 2.5 and 4,
// second 2.5 finds 4 and returns 2.5; of equal times the last wins.
MotionScript::Sample MotionScript::sampleAt(double seconds) const
{
    // The last sample whose time has come.
    const auto after = std::upper_bound(samples.begin(), samples.end(), seconds,
                                        [](double t, const Sample& sample) { return t < sample.time; });
    if (after == samples.begin())
        return Sample{};
    return *(after - 1);
}
