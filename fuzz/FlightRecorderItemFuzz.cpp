// Feeds arbitrary bytes to what the transfer page hands the flight recorder:
// a document to import and a file identifier to undo the escapes of. An
// import never succeeds (no file receives it) and always says why; an
// identifier of no recorded flight gives no document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/sensors/FlightRecorder.h"
#include "platform/diagnostics/Diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // A database of its own in memory, with nothing recorded; the failed
    // reads it logs are no finding.
    static FlightRecorder* const recorder = [] {
        (void)Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        return keptForever(new FlightRecorder(NSString::stringWithUTF8String(":memory:"),
                                              FlightRecorderTimes::withoutFlight()));
    }();
    Ref<NSString> log;
    if (recorder->importItem(NSData::dataWithBytes(data, size).get(), nullptr, &log) || !log)
        std::abort();
    const std::string& said = log->text();
    if (said != "Invalid file." && said != "Invalid file content." && said != "Unable to save file.")
        std::abort();
    if (Ref<NSString> fileID = NSString::stringWithBytes(data, size)) {
        if (recorder->virtualItemForID(fileID.get()))
            std::abort();
    }
    return 0;
}
