#include "platform/diagnostics/Diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The installed sink, null for the default one. Reports take their own
// reference, so replacing the sink never pulls it from under a report. Never
// destroyed: threads that outlive main may still report.
struct SinkSlot {
    std::mutex lock;
    std::shared_ptr<const Diagnostics::Sink> sink;
};

SinkSlot& sinkSlot()
{
    static SinkSlot* slot = new SinkSlot;
    return *slot;
}

std::shared_ptr<const Diagnostics::Sink> currentSink()
{
    SinkSlot& slot = sinkSlot();
    std::lock_guard<std::mutex> hold(slot.lock);
    return slot.sink;
}

std::string platformLogStamp()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[128];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d %s[%d:%d] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(milliseconds), program_invocation_short_name, static_cast<int>(getpid()),
                  static_cast<int>(gettid()));
    return stamp;
}

}  // namespace

void Diagnostics::report(Level level, std::string_view area, std::string_view message)
{
    std::shared_ptr<const Sink> sink = currentSink();
    if (sink)
        (*sink)(level, area, message);
    else
        writeToStandardStreams(level, area, message);
}

void Diagnostics::reportFormat(Level level, std::string_view area, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    report(level, area, message);
}

Diagnostics::Sink Diagnostics::setSink(Sink sink)
{
    auto replacement = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::shared_ptr<const Sink> previous;
    {
        SinkSlot& slot = sinkSlot();
        std::lock_guard<std::mutex> hold(slot.lock);
        previous = std::exchange(slot.sink, std::move(replacement));
    }
    return previous ? *previous : Sink();
}

void Diagnostics::writeToStandardStreams(Level level, std::string_view area, std::string_view message)
{
    std::string line;
    std::FILE* stream = stderr;
    if (area == kPlatformLogArea) {
        line = platformLogStamp();
        line += message;
        if (line.back() != '\n')
            line += '\n';
    } else {
        if (level == Level::info)
            stream = stdout;
        line.reserve(message.size() + 1);
        line += message;
        line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stream);
    // Info lines reach a pipe or a file at once, not when the buffer fills.
    if (stream == stdout)
        std::fflush(stdout);
}
