#pragma once

#include <functional>
#include <string_view>

// The one seam through which every layer reports what it has to say: a level,
// the area that speaks and the message. The area is the speaker's folder with
// dots for slashes ("qlx.sql", "kit.ui", "platform.foundation"). The message
// carries no final line break: each report is one line (or one block of
// lines) of its own.
//
// Reports go to the installed sink; tests install their own to see what was
// said. The default sink writes what a user has always seen:
// - the platform log (NSLog, which speaks for "platform.foundation") on the
//   standard error output, after a stamp of local time with milliseconds,
//   the process's name and its process and thread ids
//   ("2026-01-31 09:05:07.042 pelindor[812:815] text"), with a line break
//   added unless the message ends with one;
// - every other report as its message and a line break: info on the standard
//   output, debug, warning and error on the standard error output.
// Each line is written in one piece, so the lines of concurrent reports never
// mix, and the standard output is flushed after each line.
class Diagnostics {
public:
    enum class Level { debug, info, warning, error };
    using Sink = std::function<void(Level level, std::string_view area, std::string_view message)>;

    // The area whose reports are the platform log's.
    static constexpr std::string_view kPlatformLogArea = "platform.foundation";

    static void report(Level level, std::string_view area, std::string_view message);
    // report with a printf-style message.
    static void reportFormat(Level level, std::string_view area, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Installs a sink (an empty one stands for the default sink) and gives
    // back the one it replaces, to be installed again later. A report already
    // under way on another thread finishes with the sink it started with.
    static Sink setSink(Sink sink);

    // What the default sink does with one report.
    static void writeToStandardStreams(Level level, std::string_view area, std::string_view message);
};
