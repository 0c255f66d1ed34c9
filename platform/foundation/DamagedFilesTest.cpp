#include "platform/foundation/DamagedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/CaughtDamagedFiles.h"

namespace {

class DamagedFilesTest : public ::testing::Test {
protected:
    DamagedFilesTest() { PlatformClock::setCurrent(&clock); }
    ~DamagedFilesTest() override { PlatformClock::setCurrent(nullptr); }

    TemporaryDevice device;
    ManualClock clock;
};

TEST_F(DamagedFilesTest, TheFileIsKeptBesideUnderADatedNameAndThePilotIsToldOnce)
{
    const std::string folder = device.root() + "/Documents";
    std::filesystem::create_directories(folder);
    CapturingDiagnostics diagnostics;
    CaughtDamagedFiles::dropWaiting();

    // Two damaged logbooks within the same second, before anyone can tell the pilot.
    std::string kept[2];
    for (std::string& each : kept) {
        TemporaryDevice::writeFile(folder + "/logbook.sql", "garbage " + std::to_string(&each - kept));
        each = DamagedFiles::setAside(folder + "/logbook.sql", "logbook", "app.navplan");
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/logbook.sql"));
    EXPECT_NE(kept[0], kept[1]) << "the second never takes the first one's place";
    EXPECT_EQ(CaughtDamagedFiles::filesLike(folder, "logbook-damaged-", ".sql").size(), 2u);
    EXPECT_EQ(TemporaryDevice::readFile(kept[0]), "garbage 0");
    EXPECT_EQ(TemporaryDevice::readFile(kept[1]), "garbage 1");
    const std::string said = diagnostics.text(Diagnostics::Level::warning, "app.navplan");
    EXPECT_NE(said.find(folder + "/logbook.sql is damaged: it is kept as " + kept[0]), std::string::npos) << said;

    // A name without an extension gets the date at its end.
    TemporaryDevice::writeFile(folder + "/settings", "x");
    EXPECT_EQ(DamagedFiles::setAside(folder + "/settings", "settings", "app.navplan")
                  .rfind(folder + "/settings-damaged-", 0),
              0u);

    CaughtDamagedFiles caught;  // drops what waited
    TemporaryDevice::writeFile(folder + "/logbook.sql", "garbage 2");
    const std::string third = DamagedFiles::setAside(folder + "/logbook.sql", "logbook", "app.navplan");
    ASSERT_EQ(caught.notices().size(), 1u);
    EXPECT_EQ(caught.notices()[0].what, "logbook");
    EXPECT_EQ(caught.notices()[0].keptAs, third);
}

TEST_F(DamagedFilesTest, NoticesWaitForAPresenterAndAFileThatCannotMoveGivesNone)
{
    const std::string folder = device.root() + "/Documents";
    std::filesystem::create_directories(folder);
    CaughtDamagedFiles::dropWaiting();
    std::vector<std::string> shown;
    TemporaryDevice::writeFile(folder + "/user.db", "garbage");
    const std::string kept = DamagedFiles::setAside(folder + "/user.db", "waypoint database", "app.aerodata");

    CapturingDiagnostics diagnostics;
    EXPECT_EQ(DamagedFiles::setAside(folder + "/missing.db", "waypoint database", "app.aerodata"), "");
    EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "app.aerodata").find("cannot be kept aside"),
              std::string::npos)
        << diagnostics.text();

    DamagedFiles::setPresenter([&](const DamagedFiles::Notice& notice) { shown.push_back(notice.keptAs); });
    DamagedFiles::setPresenter({});
    DamagedFiles::setPresenter([&](const DamagedFiles::Notice& notice) { shown.push_back(notice.keptAs); });
    EXPECT_EQ(shown, std::vector<std::string>{kept}) << "the waiting notice, once, and nothing for the missing file";
    DamagedFiles::setPresenter({});
}

}  // namespace
