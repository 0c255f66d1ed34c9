#include "app/common/Memory.h"

#include <gtest/gtest.h>
#include <sys/sysinfo.h>

#include <cstdint>

#include "platform/testing/CapturingDiagnostics.h"

namespace {

Memory::Figures sample()
{
    Memory::Figures figures;
    figures.pageSize = 4096;
    VMStatistics statistics;
    statistics.wire_count = 256;      // 1 MB
    statistics.active_count = 512;    // 2 MB
    statistics.inactive_count = 768;  // 3 MB
    statistics.free_count = 1024;     // 4 MB
    figures.statistics = statistics;
    figures.physicalMemory = std::uint64_t{6} << 30;  // 6 GiB: wraps as 32 bits
    figures.userMemory = std::uint64_t{5} << 30;
    return figures;
}

TEST(MemoryTest, TheReportGivesEveryListWithItsShare)
{
    EXPECT_EQ(Memory::memoryReportFrom(sample()),
              "\nMemory Info\n\n"
              "wired    =    1 MB, 10 %\n"
              "active   =    2 MB, 20 %\n"
              "inactive =    3 MB, 30 %\n"
              "free     =    4 MB, 40 %\n\n"
              "total    =   10 MB, user mem = 5120 MB, physical mem = 6144 MB\n\n");
}

TEST(MemoryTest, FailedQueriesAreNamedAndCountAsZero)
{
    struct Case {
        const char* name;
        void (*spoil)(Memory::Figures&);
        const char* text;
    };
    const Case cases[] = {
        {"page size", [](Memory::Figures& f) { f.pageSize.reset(); }, "failed to get page size\n"},
        {"statistics", [](Memory::Figures& f) { f.statistics.reset(); }, "failed to get VM statistics\n"},
        {"physical", [](Memory::Figures& f) { f.physicalMemory.reset(); }, "failed to get physical memory\n"},
        {"user", [](Memory::Figures& f) { f.userMemory.reset(); }, "failed to get user memory\n"},
    };
    for (const Case& c : cases) {
        Memory::Figures figures = sample();
        c.spoil(figures);
        const std::string report = Memory::memoryReportFrom(figures);
        EXPECT_NE(report.find(c.text), std::string::npos) << c.name << ": " << report;
        EXPECT_NE(report.find("total    ="), std::string::npos) << c.name;
    }
    Memory::Figures noPage = sample();
    noPage.pageSize.reset();
    EXPECT_NE(Memory::memoryReportFrom(noPage).find("wired    =    0 MB, 10 %"), std::string::npos);
}

TEST(MemoryTest, ThePrintedFormHasItsUnderlinedTitle)
{
    const std::string text = Memory::printedReportFrom(sample());
    EXPECT_EQ(text.rfind("\nMemory Info\n-----------\nwired    =    1 MB, 10 %\n", 0), 0u) << text;
    EXPECT_NE(text.find("physical mem = 6144 MB\n\n"), std::string::npos);
}

TEST(MemoryTest, TheLogGetsThePrintedFormAsOneInfoReport)
{
    CapturingDiagnostics diagnostics;
    Memory::report_memory();
    int reports = 0;
    for (const CapturingDiagnostics::Record& record : diagnostics.records()) {
        EXPECT_EQ(record.area, "app.shell");
        if (record.level != Diagnostics::Level::info) {
            EXPECT_EQ(record.message.rfind("failed to get user memory\n", 0), 0u) << record.message;
            continue;
        }
        ++reports;
        // The seam ends the last line: the message keeps the blank line before it.
        EXPECT_EQ(record.message.rfind("\nMemory Info\n-----------\n", 0), 0u) << record.message;
        EXPECT_TRUE(record.message.ends_with(" MB\n")) << record.message;
    }
    EXPECT_EQ(reports, 1) << diagnostics.text();
}

TEST(MemoryTest, PhysicalMemoryIsTheMachinesWholeMemory)
{
    struct sysinfo info;
    ASSERT_EQ(::sysinfo(&info), 0);
    const auto expected =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(info.totalram) * info.mem_unit / 1048576);
    EXPECT_EQ(Memory::getPhysicalMemory(), expected);
    EXPECT_EQ(Memory::isLowendDevice(), expected >= 1 && expected < 300);
}

TEST(MemoryTest, LowEndIsFromOneTo299Megabytes)
{
    const std::pair<std::int64_t, bool> cases[] = {{0, false}, {1, true}, {299, true}, {300, false}, {8192, false}};
    for (const auto& [megabytes, lowEnd] : cases)
        EXPECT_EQ(Memory::isLowendMemory(megabytes), lowEnd) << megabytes;
}

}  // namespace
