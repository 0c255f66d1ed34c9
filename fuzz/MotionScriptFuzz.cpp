// Feeds arbitrary bytes to the motion script reader, then asks the script
// for samples from before its start to after its end: samples stay in time
// order, every line passed over is counted, and every answer is a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/motion/MotionScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const MotionScript script = MotionScript::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (script.problems.size() != script.skipped)
        std::abort();
    for (std::size_t i = 1; i < script.samples.size(); ++i)
        if (script.samples[i].time < script.samples[i - 1].time)
            std::abort();
    for (double at : {-1e300, -1.0, 0.0, 0.5, 1.0, 60.0, 1e300}) {
        const MotionScript::Sample sample = script.sampleAt(at);
        if (!std::isfinite(sample.acceleration.x + sample.acceleration.y + sample.acceleration.z +
                           sample.rotationRate.x + sample.rotationRate.y + sample.rotationRate.z))
            std::abort();
    }
    return 0;
}
