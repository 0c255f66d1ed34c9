#include "platform/diagnostics/Diagnostics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/StandardStreamCapture.h"

namespace {

using Level = Diagnostics::Level;

struct StreamCase {
    const char* label;
    Level level;
    const char* message;
    const char* out;
    const char* err;
};

// The plain reports: the message and one line break, on the stream its level
// has always used, whatever the message ends with.
TEST(DiagnosticsTest, TheDefaultSinkWritesPlainReportsOnTheirLevelsStream)
{
    const StreamCase cases[] = {
        {"info on the standard output", Level::info, "Sending a - mime b", "Sending a - mime b\n", ""},
        {"debug on the standard error", Level::debug, "Slices:\n(\n)", "", "Slices:\n(\n)\n"},
        {"warning on the standard error", Level::warning, "queue starts empty", "", "queue starts empty\n"},
        {"error on the standard error", Level::error, "listener: bind: x", "", "listener: bind: x\n"},
        {"own line break kept, one added", Level::info, "line\n", "line\n\n", ""},
        {"empty message", Level::error, "", "", "\n"},
    };
    for (const StreamCase& c : cases) {
        StandardStreamCapture out(STDOUT_FILENO);
        StandardStreamCapture err(STDERR_FILENO);
        Diagnostics::report(c.level, "qlx.files", c.message);
        const std::string errText = err.text();
        EXPECT_EQ(out.text(), c.out) << c.label;
        EXPECT_EQ(errText, c.err) << c.label;
    }
}

// The platform log's lines: on the standard error output after the stamp of
// time, process name and ids, with a line break only where the message has
// none.
TEST(DiagnosticsTest, TheDefaultSinkStampsThePlatformLogsLines)
{
    const struct {
        const char* message;
        const char* written;
    } cases[] = {{"hello 5", "hello 5\n"}, {"line\n", "line\n"}, {"two\nlines", "two\nlines\n"}};
    for (const auto& c : cases) {
        StandardStreamCapture out(STDOUT_FILENO);
        StandardStreamCapture err(STDERR_FILENO);
        Diagnostics::report(Level::info, Diagnostics::kPlatformLogArea, c.message);
        const std::string errText = err.text();
        EXPECT_EQ(out.text(), "") << c.message;
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(
            errText, parts, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} ([^\[]+)\[(\d+):(\d+)\] ([\s\S]*))")))
            << errText;
        EXPECT_EQ(parts[1].str(), program_invocation_short_name);
        EXPECT_EQ(parts[2].str(), std::to_string(getpid()));
        EXPECT_EQ(parts[3].str(), std::to_string(gettid()));
        EXPECT_EQ(parts[4].str(), c.written);
    }
}

TEST(DiagnosticsTest, FormattedReportsKeepLongMessagesWhole)
{
    CapturingDiagnostics diagnostics;
    const std::string longText(5000, 'x');
    Diagnostics::reportFormat(Level::warning, "qlx.client", "%s: \"%s\"[%d] is no download", "order.plist",
                              longText.c_str(), 3);
    Diagnostics::reportFormat(Level::error, "qlx.net", "%s", "");
    auto records = diagnostics.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, Level::warning);
    EXPECT_EQ(records[0].area, "qlx.client");
    EXPECT_EQ(records[0].message, "order.plist: \"" + longText + "\"[3] is no download");
    EXPECT_EQ(records[1].level, Level::error);
    EXPECT_EQ(records[1].area, "qlx.net");
    EXPECT_EQ(records[1].message, "");
}

TEST(DiagnosticsTest, ASinkSeesReportsUntilThePreviousOneComesBack)
{
    StandardStreamCapture err(STDERR_FILENO);
    {
        CapturingDiagnostics outer;
        Diagnostics::report(Level::error, "kit.sql", "first");
        {
            CapturingDiagnostics inner;
            Diagnostics::report(Level::error, "kit.sql", "second");
            EXPECT_EQ(inner.text(), "second\n");
        }
        Diagnostics::report(Level::error, "kit.sql", "third");
        EXPECT_EQ(outer.text(), "first\nthird\n");
    }
    // The default sink is back once the last capture goes.
    Diagnostics::report(Level::error, "kit.sql", "fourth");
    EXPECT_EQ(err.text(), "fourth\n");

    std::vector<std::string> seen;
    Diagnostics::Sink before = Diagnostics::setSink(
        [&](Level, std::string_view, std::string_view message) { seen.emplace_back(message); });
    EXPECT_FALSE(before) << "the default sink is given back as an empty one";
    Diagnostics::report(Level::info, "app.shell", "to the sink");
    EXPECT_TRUE(Diagnostics::setSink(std::move(before)));
    EXPECT_EQ(seen, std::vector<std::string>{"to the sink"});
}

// Reports from several threads while sinks come and go: each report reaches
// exactly one sink, whole.
TEST(DiagnosticsTest, ReportsFromOtherThreadsSurviveSinksComingAndGoing)
{
    constexpr int kThreads = 4;
    constexpr int kReports = 400;
    using Record = CapturingDiagnostics::Record;
    struct Catch {
        std::mutex lock;
        std::vector<Record> records;
    };
    CapturingDiagnostics outer;
    // Each passing sink's catch, read only once every report is done.
    std::vector<std::shared_ptr<Catch>> catches;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &running] {
            for (int i = 0; i < kReports; ++i)
                Diagnostics::report(Level::warning, "qlx.thread",
                                    "thread " + std::to_string(t) + " report " + std::to_string(i));
            --running;
        });
    while (running > 0) {
        auto caught = catches.emplace_back(std::make_shared<Catch>());
        Diagnostics::Sink previous =
            Diagnostics::setSink([caught](Level level, std::string_view area, std::string_view message) {
                std::lock_guard<std::mutex> hold(caught->lock);
                caught->records.push_back({level, std::string(area), std::string(message)});
            });
        std::this_thread::yield();
        Diagnostics::setSink(std::move(previous));
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<Record> all = outer.records();
    for (const auto& caught : catches)
        all.insert(all.end(), caught->records.begin(), caught->records.end());
    std::vector<std::vector<int>> counts(kThreads, std::vector<int>(kReports, 0));
    for (const Record& record : all) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(record.message.c_str(), "thread %d report %d", &t, &i), 2) << record.message;
        ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kReports) << record.message;
        EXPECT_EQ(record.message, "thread " + std::to_string(t) + " report " + std::to_string(i));
        EXPECT_EQ(record.area, "qlx.thread");
        EXPECT_EQ(record.level, Level::warning);
        ++counts[t][i];
    }
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kReports; ++i)
            EXPECT_EQ(counts[t][i], 1) << "thread " << t << " report " << i;
}

}  // namespace
