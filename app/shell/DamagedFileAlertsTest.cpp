#include "app/shell/DamagedFileAlerts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "app/testing/EnglishTexts.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/CaughtDamagedFiles.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"

namespace {

class DamagedFileAlertsTest : public ::testing::Test {
protected:
    DamagedFileAlertsTest()
    {
        CaughtDamagedFiles::dropWaiting();
        AlertPresenter::sharedPresenter()->reset();
    }
    ~DamagedFileAlertsTest() override
    {
        DamagedFiles::setPresenter({});
        AlertPresenter::sharedPresenter()->reset();
    }

    TemporaryDevice device;
    EnglishTexts english;
};

TEST_F(DamagedFileAlertsTest, EachFileKeptAsideIsToldOnceOnTheMainThreadWithWhereItIs)
{
    const std::string folder = device.home() + "/Documents";
    std::filesystem::create_directories(folder);
    TemporaryDevice::writeFile(folder + "/logbook.sql", "garbage");
    // Found before the alerts are installed, as the settings are.
    const std::string logbook = DamagedFiles::setAside(folder + "/logbook.sql", "logbook", "app.navplan");
    DamagedFileAlerts::install();
    // Found on another thread, as the waypoint databases are at start-up.
    TemporaryDevice::writeFile(folder + "/UserDatabase.sql", "garbage");
    std::string database;
    std::thread([&] {
        database = DamagedFiles::setAside(folder + "/UserDatabase.sql", "user waypoint database", "app.aerodata");
    }).join();
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownAlerts().empty()) << "shown by the main loop";

    NSRunLoop::mainRunLoop()->runOnce();
    NSRunLoop::mainRunLoop()->runOnce();
    const auto alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(textOf(alerts[0]->title()), "Damaged file");
    EXPECT_EQ(textOf(alerts[0]->message()),
              "logbook: the file could not be read, so a new one was started. The damaged file is kept as:\n" +
                  logbook);
    EXPECT_NE(textOf(alerts[1]->message()).find("user waypoint database: "), std::string::npos);
    EXPECT_NE(textOf(alerts[1]->message()).find(database), std::string::npos);

    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(AlertPresenter::sharedPresenter()->shownAlerts().size(), 2u) << "once each";
}

}  // namespace
