#include "platform/foundation/NSLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/CapturingDiagnostics.h"

namespace {

// What one NSLog call reported: its message, checked to be the only report
// and the platform log's.
std::string logged(const std::function<void()>& call)
{
    CapturingDiagnostics diagnostics;
    call();
    std::vector<CapturingDiagnostics::Record> records = diagnostics.records();
    if (records.size() != 1)
        return "reports: " + std::to_string(records.size()) + "\n" + diagnostics.text();
    if (records[0].level != Diagnostics::Level::info || records[0].area != Diagnostics::kPlatformLogArea)
        return "not the platform log's: " + records[0].area;
    return records[0].message;
}

struct FormatCase {
    const char* label;
    std::function<void()> call;
    const char* expected;
};

TEST(NSLogTest, FormatsLikePrintfWithObjects)
{
    auto name = NSString::stringWithUTF8String("settings.plist");
    const FormatCase cases[] = {
        {"system message", [] { NSLog("An exception occured while converting object %@", std::string("bad key")); },
         "An exception occured while converting object bad key"},
        {"objects", [&] { NSLog("%@ and %@ and %@", name, name.get(), nullptr); },
         "settings.plist and settings.plist and (null)"},
        {"number object", [] { NSLog("%@", NSNumber::numberWithDouble(1.5)); }, "1.5"},
        {"integers of any size", [] { NSLog("%d %i %u %ld", -5, 7LL, 3u, 42); }, "-5 7 3 42"},
        {"hex in the argument's width", [] { NSLog("%x %X", -1, 255LL); }, "ffffffff FF"},
        {"floating options", [] { NSLog("%05.1f|%.04f|%07.0f", 3.14159, 2.0, 12345.6); }, "003.1|2.0000|0012346"},
        {"text and characters", [] { NSLog("%-4s|%3c|%s", "ab", 'z', static_cast<const char*>(nullptr)); },
         "ab  |  z|(null)"},
        {"two-digit fields", [] { NSLog("%02i:%02d", 5, 7); }, "05:07"},
        {"percent", [] { NSLog("100%%"); }, "100%"},
        {"unknown conversion kept", [] { NSLog("%y", 1); }, "%y"},
        {"wrong argument", [] { NSLog("%d", "text"); }, "<bad %d argument>"},
        {"object for a number", [&] { NSLog("%f", name); }, "<bad %f argument>"},
        {"missing argument", [] { NSLog("%d %s", 1); }, "1 <missing %s argument>"},
        {"own newline kept", [] { NSLog("line\n"); }, "line\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logged(c.call), c.expected) << c.label;
}

}  // namespace
