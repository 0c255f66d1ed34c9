#include "qlx/device/BaseConfiguration.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>

extern char** environ;

namespace {

constexpr char kMismatchMessage[] = "Compilation switches do not match between QLX and the application!";

// The value of a unit built with one switch other than this one's.
uint32_t valueWithSwitchChanged(int index)
{
    BaseBuildSwitches record = baseBuildSwitches();
    record.bytes[index] ^= 1;
    return buildConfigurationValue(record, QLX_BUILD_HEADERS);
}

// With the variable set, this unit claims another record at load time, as a
// unit built with other switches would.
[[maybe_unused]] const void* const mismatchedUnit =
    std::getenv("QLX_TEST_MISMATCHED_UNIT") ? verifyBuildConfiguration(&mismatchedUnit, valueWithSwitchChanged(7))
                                            : nullptr;

TEST(BaseConfigurationTest, AConsistentBuildPassesAndEverySwitchCounts)
{
    int unit = 0;
    EXPECT_EQ(verifyBuildConfiguration(&unit, expectedBuildConfiguration()), &unit);
    std::set<uint32_t> values {expectedBuildConfiguration()};
    for (int i = 0; i < 14; ++i)
        values.insert(valueWithSwitchChanged(i));
    EXPECT_EQ(values.size(), 15u);
    EXPECT_NE(buildConfigurationValue(baseBuildSwitches(), "zlib.h"), expectedBuildConfiguration());
}

TEST(BaseConfigurationTest, AMismatchAbortsWithItsMessage)
{
    EXPECT_DEATH(checkCompilationSwitches(valueWithSwitchChanged(7)), kMismatchMessage);
    int unit = 0;
    EXPECT_DEATH(verifyBuildConfiguration(&unit, valueWithSwitchChanged(0)), kMismatchMessage);
}

TEST(BaseConfigurationTest, AMismatchedUnitStopsTheProgramBeforeMain)
{
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    ::setenv("QLX_TEST_MISMATCHED_UNIT", "1", 1);
    char program[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=BaseConfigurationTest.AConsistentBuildPassesAndEverySwitchCounts";
    char* arguments[] = {program, filter, nullptr};
    pid_t child = 0;
    int spawned = ::posix_spawn(&child, program, &actions, nullptr, arguments, environ);
    ::unsetenv("QLX_TEST_MISMATCHED_UNIT");
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);

    std::string printed;
    char block[512];
    for (ssize_t n; (n = ::read(output[0], block, sizeof block)) > 0;)
        printed.append(block, static_cast<std::size_t>(n));
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << printed;
    EXPECT_NE(printed.find(kMismatchMessage), std::string::npos) << printed;
    // The test runner's main never started.
    EXPECT_EQ(printed.find("Running main()"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("[==========]"), std::string::npos) << printed;
}

}  // namespace
