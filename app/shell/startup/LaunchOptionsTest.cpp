/*
 * Checks how LaunchOptions::parse fills in defaults, lets arguments win over variables, handles a
 * switch and refuses bad values. The cases go through a local parse that stands a map in for the
 * environment, so the variables of the process running the tests have no effect. Each successful
 * parse is asserted before its fields are read, which also prints the error text when it fails.
 */
#include "app/shell/startup/LaunchOptions.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The lookup holds the map by reference, which is enough because LaunchOptions::parse calls it
// only before returning. A name missing from the map counts as an unset variable, not as an empty
// one.
std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment, std::string* error)
{
    return LaunchOptions::parse(
        arguments,
        [&environment](const char* name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        error);
}

TEST(LaunchOptionsTest, WithoutOptionsATabletOnWiFiRunsUntilInterrupted)
{
    std::string error;
    const std::optional<LaunchOptions> options = parse({}, {}, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->device.idiom, UIUserInterfaceIdiomPad);
    EXPECT_EQ(options->device.screenSize.height, 1024);
    EXPECT_EQ(options->network, ReachableViaWiFi);
    EXPECT_TRUE(options->online);
    EXPECT_EQ(options->runTime, 0);
    EXPECT_EQ(options->webPort, 8080);
    EXPECT_EQ(options->webDAVPort, 9090);
    EXPECT_EQ(options->syncPort, 21777);
    EXPECT_FALSE(options->syncOnLoopback);
    EXPECT_FALSE(options->demoPilot);
}

TEST(LaunchOptionsTest, TheCommandLineOverridesTheEnvironment)
{
    std::string error;
    // Device and sync port are set in both places with different values, so 4000 rather than 5000
    // shows which one won. Home, web port and network come from the map alone and must survive the
    // second pass. The screen follows the device, whose profile would otherwise replace the 568.
    const std::optional<LaunchOptions> options =
        parse({"--device", "phone", "--screen", "320x568", "--sync-port", "4000", "--sync-loopback", "--online", "off",
               "--run-time", "2.5", "--time-factor", "20"},
              {{"PELINDOR_HOME", "/tmp/home"}, {"PELINDOR_DEVICE", "tablet"}, {"PELINDOR_SYNC_PORT", "5000"},
               {"PELINDOR_WEB_PORT", "18080"}, {"PELINDOR_NETWORK", "none"}},
              &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->home, "/tmp/home");
    EXPECT_EQ(options->device.idiom, UIUserInterfaceIdiomPhone);
    EXPECT_EQ(options->device.screenSize.height, 568);
    EXPECT_EQ(options->syncPort, 4000);
    EXPECT_EQ(options->webPort, 18080);
    EXPECT_EQ(options->network, NotReachable);
    EXPECT_TRUE(options->syncOnLoopback);
    EXPECT_FALSE(options->online);
    EXPECT_EQ(options->runTime, 2.5);
    EXPECT_EQ(options->timeFactor, 20);
}

TEST(LaunchOptionsTest, TheDemoPilotIsASwitchOnTheCommandLineOrInTheEnvironment)
{
    // The last row matters most: the variable turns the pilot off first, then the bare flag turns
    // it on again.
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        bool on;
    } cases[] = {
        {{"--demo-pilot"}, {}, true},
        {{}, {{"PELINDOR_DEMO_PILOT", "1"}}, true},
        {{}, {{"PELINDOR_DEMO_PILOT", "0"}}, false},
        {{"--demo-pilot"}, {{"PELINDOR_DEMO_PILOT", "0"}}, true},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<LaunchOptions> options = parse(c.arguments, c.environment, &error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->demoPilot, c.on) << c.arguments.size() << " arguments";
    }
}

TEST(LaunchOptionsTest, ValuesThatDoNotReadAreNamed)
{
    // Each row fails for its own reason: 0 and 65536 lie just outside the port range, "21777x" has
    // a character left over, "320" has no x, "nan" reads as a number but is not finite, --run-time
    // is the last argument with no value after it, and the phone with the pilot fails only in the
    // check after both passes.
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        const char* named;
    } cases[] = {
        {{"--web-port", "0"}, {}, "--web-port"},
        {{"--webdav-port", "65536"}, {}, "--webdav-port"},
        {{"--sync-port", "21777x"}, {}, "--sync-port"},
        {{"--device", "watch"}, {}, "--device"},
        {{"--screen", "320"}, {}, "--screen"},
        {{"--time-factor", "nan"}, {}, "--time-factor"},
        {{"--time-factor", "0"}, {}, "--time-factor"},
        {{"--run-time"}, {}, "--run-time"},
        {{"--online", "maybe"}, {}, "--online"},
        {{"--fly"}, {}, "--fly"},
        {{}, {{"PELINDOR_NETWORK", "3g"}}, "PELINDOR_NETWORK"},
        {{}, {{"PELINDOR_DEMO_PILOT", "yes"}}, "PELINDOR_DEMO_PILOT"},
        {{"--device", "phone", "--demo-pilot"}, {}, "--demo-pilot"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.arguments, c.environment, &error)) << c.named;
        // The message has to name the source the bad value came from, the flag or the variable.
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

}  // namespace
