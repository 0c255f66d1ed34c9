#include "platform/foundation/NSLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// What one NSLog call wrote, split into its stamp and its message.
struct Line {
    std::string stamp;
    std::string message;
};

Line logged(const std::function<void()>& call)
{
    testing::internal::CaptureStderr();
    call();
    std::string out = testing::internal::GetCapturedStderr();
    std::size_t end = out.find("] ");
    if (end == std::string::npos)
        return {"", "unexpected line: " + out};
    std::string stamp = out.substr(0, end + 1);
    int year, month, day, hour, minute, second, millisecond, pid, tid, consumed = 0;
    char name[256];
    int fields = std::sscanf(stamp.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d %255[^[][%d:%d]%n", &year, &month, &day, &hour,
                             &minute, &second, &millisecond, name, &pid, &tid, &consumed);
    if (fields != 10 || consumed != static_cast<int>(stamp.size()))
        return {"", "unexpected stamp: " + out};
    return {stamp, out.substr(end + 2)};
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
         "An exception occured while converting object bad key\n"},
        {"objects", [&] { NSLog("%@ and %@ and %@", name, name.get(), nullptr); },
         "settings.plist and settings.plist and (null)\n"},
        {"number object", [] { NSLog("%@", NSNumber::numberWithDouble(1.5)); }, "1.5\n"},
        {"integers of any size", [] { NSLog("%d %i %u %ld", -5, 7LL, 3u, 42); }, "-5 7 3 42\n"},
        {"hex in the argument's width", [] { NSLog("%x %X", -1, 255LL); }, "ffffffff FF\n"},
        {"floating options", [] { NSLog("%05.1f|%.04f|%07.0f", 3.14159, 2.0, 12345.6); }, "003.1|2.0000|0012346\n"},
        {"text and characters", [] { NSLog("%-4s|%3c|%s", "ab", 'z', static_cast<const char*>(nullptr)); },
         "ab  |  z|(null)\n"},
        {"two-digit fields", [] { NSLog("%02i:%02d", 5, 7); }, "05:07\n"},
        {"percent", [] { NSLog("100%%"); }, "100%\n"},
        {"unknown conversion kept", [] { NSLog("%y", 1); }, "%y\n"},
        {"wrong argument", [] { NSLog("%d", "text"); }, "<bad %d argument>\n"},
        {"object for a number", [&] { NSLog("%f", name); }, "<bad %f argument>\n"},
        {"missing argument", [] { NSLog("%d %s", 1); }, "1 <missing %s argument>\n"},
        {"own newline kept", [] { NSLog("line\n"); }, "line\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logged(c.call).message, c.expected) << c.label;
}

TEST(NSLogTest, StampsTheLineWithTimeAndProcess)
{
    Line line = logged([] { NSLog("hello"); });
    EXPECT_FALSE(line.stamp.empty()) << line.message;
    EXPECT_NE(line.stamp.find("[" + std::to_string(getpid()) + ":"), std::string::npos);
}

}  // namespace
