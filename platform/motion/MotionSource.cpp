#include "platform/motion/MotionSource.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/PlatformClock.h"

namespace {

constexpr std::string_view kArea = "platform.motion";
constexpr std::size_t kProblemsListed = 10;

struct Playing {
    std::shared_ptr<const MotionScript> script;
    double timeFactor = 1;
    double start = 0;  // monotonic seconds
};

std::mutex lock;
std::unique_ptr<Playing> playing;

std::shared_ptr<const MotionScript> scriptFromEnvironment()
{
    const char* path = std::getenv("PELINDOR_MOTION_SCRIPT");
    if (!path || !*path)
        return std::make_shared<const MotionScript>();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        Diagnostics::report(Diagnostics::Level::error, kArea,
                            std::string("The motion script ") + path + " cannot be read; the device lies still");
        return std::make_shared<const MotionScript>();
    }
    auto script = std::make_shared<const MotionScript>(MotionScript::read(text.str()));
    if (script->skipped > 0) {
        std::string message = std::string(path) + ": " + std::to_string(script->skipped) + " lines passed over";
        for (std::size_t i = 0; i < script->problems.size() && i < kProblemsListed; ++i)
            message += "\n  " + script->problems[i];
        Diagnostics::report(Diagnostics::Level::warning, kArea, message);
    }
    return script;
}

}  // namespace

void MotionSource::setScript(std::shared_ptr<const MotionScript> script, double timeFactor)
{
    auto next = std::make_unique<Playing>();
    next->script = script ? std::move(script) : std::make_shared<const MotionScript>();
    next->timeFactor = timeFactor > 0 ? timeFactor : 1;
    next->start = PlatformClock::current().monotonicSeconds();
    std::lock_guard<std::mutex> hold(lock);
    playing = std::move(next);
}

MotionScript::Sample MotionSource::currentSample()
{
    std::unique_lock<std::mutex> hold(lock);
    if (!playing) {
        hold.unlock();
        const char* factorText = std::getenv("PELINDOR_SENSOR_TIME_FACTOR");
        const double factor = factorText ? std::strtod(factorText, nullptr) : 1;
        setScript(scriptFromEnvironment(), factor);
        hold.lock();
    }
    const double elapsed = PlatformClock::current().monotonicSeconds() - playing->start;
    return playing->script->sampleAt(elapsed * playing->timeFactor);
}
