// What the tests of the aircraft screens share (header only): a device of
// their own with a key window, a navigation controller the screens are
// pushed on, the texts of a table read back row by row, snapshots (tables at
// their top) into the build folder's "snapshots", and a check that no screen met a cell layout
// nothing is registered for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseAutoreleasePool.h"

class AircraftScreenTest : public ::testing::Test {
protected:
    AircraftScreenTest()
    {
        // As the application does at start-up.
        AircraftInterfaceFiles::registerInterfaceFiles();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        AlertPresenter::sharedPresenter()->reset();
    }
    void TearDown() override
    {
        for (const auto& record : diagnostics.records())
            EXPECT_NE(record.level, Diagnostics::Level::error) << record.message;
    }
    ~AircraftScreenTest() override
    {
        navigation.reset();
        window.reset();
        AlertPresenter::sharedPresenter()->reset();
        UIApplication::sharedApplication()->reset();
    }

    // The screen as the root of a navigation controller in the window, on screen.
    void show(Ref<UIViewController> screen)
    {
        navigation = makeRef<UINavigationController>(screen);
        window->setRootViewController(navigation);
    }
    UITableView* tableOf(UIViewController* screen) { return static_cast<UITableView*>(screen->view()); }

    // Every row of a section: its text, " ✓" when check-marked.
    static std::vector<std::string> rows(UITableView* table, long section)
    {
        std::vector<std::string> texts;
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row)
            texts.push_back(rowText(table, section, row));
        return texts;
    }
    static std::string rowText(UITableView* table, long section, long row)
    {
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
        UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
        if (!cell)
            return "<no cell>";
        NSString* text = cell->textLabel()->text();
        std::string result = text ? text->text() : "";
        if (cell->accessoryType() == UITableViewCellAccessoryCheckmark)
            result += " \u2713";
        return result;
    }
    // Every table of the window back at its top first, as a user first sees
    // the screen: the checks before a snapshot scroll to the rows they read.
    void snapshot(const std::string& name)
    {
        scrollTablesToTop(window.get());
        std::filesystem::create_directories(PELINDOR_SNAPSHOT_DIR);
        EXPECT_TRUE(UIViewSnapshot::writePNG(window.get(), std::string(PELINDOR_SNAPSHOT_DIR) + "/aircraft-" + name + ".png"));
    }

    static void scrollTablesToTop(UIView* view)
    {
        if (auto* table = dynamic_cast<UITableView*>(view))
            table->setContentOffset({0, 0});
        for (const Ref<UIView>& subview : view->subviews())
            scrollTablesToTop(subview.get());
    }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
    CapturingDiagnostics diagnostics;
    Ref<UIWindow> window;
    Ref<UINavigationController> navigation;
};
