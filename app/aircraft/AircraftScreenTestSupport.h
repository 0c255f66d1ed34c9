// What the tests of the aircraft screens share (header only): a screen
// harness whose window shows the screen under test in a navigation
// controller, the texts of a table read back row by row, snapshots (tables at
// their top) named "aircraft-<name>.png", and a check that no screen met a
// cell layout nothing is registered for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/testing/ScreenHarness.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

class AircraftScreenTest : public ::testing::Test {
protected:
    AircraftScreenTest()
    {
        // As the application does at start-up.
        AircraftInterfaceFiles::registerInterfaceFiles();
    }
    void TearDown() override
    {
        for (const auto& record : diagnostics.records())
            EXPECT_NE(record.level, Diagnostics::Level::error) << record.message;
    }

    // The screen as the root of a navigation controller in the window, on screen.
    void show(Ref<UIViewController> screen)
    {
        navigation = makeRef<UINavigationController>(screen);
        harness.show(navigation);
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
        scrollTablesToTop(window);
        harness.snapshot("aircraft-" + name + ".png");
    }

    static void scrollTablesToTop(UIView* view)
    {
        if (auto* table = dynamic_cast<UITableView*>(view))
            table->setContentOffset({0, 0});
        for (const Ref<UIView>& subview : view->subviews())
            scrollTablesToTop(subview.get());
    }

    ScreenHarness harness;
    TemporaryDevice& device = harness.device();
    UIWindow* const window = harness.window();
    CapturingDiagnostics diagnostics;
    Ref<UINavigationController> navigation;
};
