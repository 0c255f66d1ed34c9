#include "platform/diagnostics/Diagnostics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/CapturingDiagnostics.h"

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
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Diagnostics::report(c.level, "qlx.files", c.message);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.label;
        EXPECT_EQ(err, c.err) << c.label;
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
    testing::internal::CaptureStderr();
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
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fourth\n");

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
