// The `pelindor` program run as a user would: interrupted in the middle of a
// flight, it saves the flight through the normal termination, and the next
// start carries on with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/navplan/FlightController.h"
#include "app/navplan/GPSEventsTestSupport.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/testing/NSStringText.h"

extern char** environ;

namespace {

// 2026-03-01 10:00:00 UTC.
constexpr double kTen = 1772359200;

// Starts the program, reads its output until it says it runs, sends it the
// signal and gives its exit status (-1 when it did not run or end normally).
int runUntilSignalled(const std::vector<std::string>& arguments, int signal, std::string* output)
{
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    pid_t child = -1;
    const bool spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    bool running = false;
    char c;
    std::string line;
    // The output stays read to its end, so the program never writes into a closed pipe.
    while (spawned && ::read(pipe[0], &c, 1) == 1) {
        output->push_back(c);
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (!running && line == "pelindor: running") {
            running = true;
            ::kill(child, signal);
        }
        line.clear();
    }
    ::close(pipe[0]);
    int status = 0;
    if (!spawned || ::waitpid(child, &status, 0) != child || !running || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string commandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

TEST(PelindorProcessTest, AnInterruptedFlightIsSavedAndTheNextStartCarriesOn)
{
    TemporaryDevice device;
    std::string flightID;
    {
        // The flight the device was in when the program last stopped.
        Ref<LogsController> logbook = makeRef<LogsController>();
        Ref<TimeController> timeLog = TimeController::createTimerController();
        auto controller = makeRef<FlightController>(timeLog.get(),
                                                    makeRef<GPSEventsController>(std::make_shared<FakeInputs>()),
                                                    logbook.get());
        timeLog->setBlockOffDate(NSDate::dateWithTimeIntervalSince1970(kTen - 900));
        timeLog->setTakeOffDate(NSDate::dateWithTimeIntervalSince1970(kTen - 600));
        ASSERT_TRUE(controller->flightInProgress());
        ASSERT_TRUE(controller->writePersistentState());
        flightID = textOf(controller->flightID().get());
        timeLog->setFlightController(nullptr);
    }
    const std::string state = FlightController::persistentStatePath()->text();
    const std::vector<std::string> arguments = {PELINDOR_EXECUTABLE, "--home", device.home(), "--online", "off",
                                                "--device", "phone", "--network", "none"};
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        std::string output;
        ASSERT_EQ(runUntilSignalled(arguments, signal, &output), 0) << output;
        ASSERT_TRUE(std::filesystem::exists(state)) << output;
        // Another program reads the state: the same flight, still without a landing.
        const std::string read = commandOutput(
            "python3 -c 'import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); "
            "t=d[\"timesstate\"]; print(d[\"flightID\"], sorted(t.keys()))' '" + state + "' 2>&1");
        EXPECT_NE(read.find(flightID), std::string::npos) << read;
        EXPECT_NE(read.find("takeOffDate"), std::string::npos) << read;
        EXPECT_EQ(read.find("landingDate"), std::string::npos) << read;
        if (std::system("command -v plistutil >/dev/null 2>&1") == 0) {
            const std::string xml = commandOutput("plistutil -i '" + state + "' -f xml 2>&1");
            EXPECT_NE(xml.find("<key>flightID</key>"), std::string::npos) << xml;
        }
    }
}

}  // namespace
