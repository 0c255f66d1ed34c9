#include "app/shell/InstrumentsLayoutController.h"

#include <gtest/gtest.h>

#include "app/shell/InstrumentsLayoutTestSupport.h"
#include "app/shell/ShellScreensTestSupport.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDriver.h"

namespace {

class InstrumentsLayoutControllerTest : public ShellScreenTest {
protected:
    InstrumentsLayoutController* editor() { return InstrumentsLayoutController::sharedController(); }
    void show() { push(Ref<UIViewController>(editor())); }
};

TEST_F(InstrumentsLayoutControllerTest, TheListLeavesOutWhatTheDeviceShowsElsewhere)
{
    struct Case {
        const char* name;
        UIDeviceProfile profile;
        std::vector<std::string> shown;
        long highlighted;
        int menuPops;
    } cases[] = {
        {"phone", UIDeviceProfile::tallPhone(), {"HSI", "Map", "ADF", "Flight time", "Speed", "Variometer"}, 4, 0},
        {"tablet", UIDeviceProfile::tablet(), {"HSI", "ADF", "Speed", "Variometer"}, 2, 1},
    };
    for (const Case& c : cases) {
        useDevice(c.profile);
        // "Ghost" names no module: a saved identifier the registry cannot show.
        FakeInstrumentRegistry registry({"HSI", "Map", "ADF", "Configuration", "Flight time"},
                                        {"Ghost", "Speed", "Configuration", "Variometer"});
        show();
        EXPECT_EQ(editor()->instrumentsList(), c.shown) << c.name;
        EXPECT_EQ(registry.menuPops, c.menuPops) << c.name;
        EXPECT_TRUE(editor()->isEditing()) << c.name;
        UITableView* table = editor()->tableView();
        EXPECT_EQ(table->headerTitleForSection(0),
                  "The first " + std::to_string(c.highlighted) + " are on screen")
            << c.name;
        for (long row = 0; row < static_cast<long>(c.shown.size()); ++row) {
            UITableViewCell* cell = table->cellForRowAtIndexPath(path(0, row).get());
            ASSERT_NE(cell, nullptr) << c.name << row;
            EXPECT_EQ(textOf(cell->textLabel()->text()), "Module " + c.shown[static_cast<std::size_t>(row)]);
            EXPECT_NE(cell->imageView()->image(), nullptr);
            UIColor* background = cell->backgroundColor();
            ASSERT_NE(background, nullptr);
            const bool highlighted = row < c.highlighted;
            EXPECT_DOUBLE_EQ(background->green(), highlighted ? 0.78 : 1.0) << c.name << " row " << row;
            EXPECT_DOUBLE_EQ(background->blue(), highlighted ? 0.29 : 1.0) << c.name << " row " << row;
        }
        leave();
    }
}

TEST_F(InstrumentsLayoutControllerTest, MovesReorderAndLeavingHandsTheOrderToTheRegistry)
{
    struct Case {
        long from, to;
        std::vector<std::string> order;
    } cases[] = {
        {0, 2, {"VOR", "ADF", "HSI", "Speed", "Variometer"}},
        // To the last place, and past it: appended.
        {0, 4, {"VOR", "ADF", "Speed", "Variometer", "HSI"}},
        {1, 9, {"HSI", "ADF", "Speed", "Variometer", "VOR"}},
        {4, 0, {"Variometer", "HSI", "VOR", "ADF", "Speed"}},
    };
    for (const Case& c : cases) {
        FakeInstrumentRegistry registry({"HSI", "VOR", "ADF", "Speed", "Configuration"}, {"Variometer"});
        show();
        editor()->tableView_moveRowAtIndexPath(editor()->tableView(), path(0, c.from).get(), path(0, c.to).get());
        EXPECT_EQ(editor()->instrumentsList(), c.order) << c.from << "->" << c.to;
        leave();
        EXPECT_EQ(registry.reloads, 1);
        EXPECT_EQ(registry.saved, c.order);
    }
}

TEST_F(InstrumentsLayoutControllerTest, LeavingATabletWithoutAMoveDropsTheMapAndTheTimeFromTheLayout)
{
    useDevice(UIDeviceProfile::tablet());
    FakeInstrumentRegistry registry({"Map", "HSI", "Flight time", "VOR", "Configuration"}, {"ADF"});
    show();
    leave();
    EXPECT_EQ(registry.reloads, 1);
    EXPECT_EQ(registry.saved, (std::vector<std::string>{"HSI", "VOR", "ADF"}));
    // Shown again, it starts from what the registry now holds.
    show();
    EXPECT_EQ(editor()->instrumentsList(), (std::vector<std::string>{"HSI", "VOR", "ADF"}));
    leave();
}

TEST_F(InstrumentsLayoutControllerTest, RowsMoveButAreNeitherDeletedNorIndented)
{
    FakeInstrumentRegistry registry({"HSI", "VOR", "Configuration"}, {});
    show();
    UITableView* table = editor()->tableView();
    EXPECT_TRUE(editor()->tableView_canMoveRowAtIndexPath(table, path(0, 0).get()));
    EXPECT_EQ(editor()->tableView_editingStyleForRowAtIndexPath(table, path(0, 0).get()),
              UITableViewCellEditingStyleNone);
    EXPECT_FALSE(editor()->tableView_shouldIndentWhileEditingRowAtIndexPath(table, path(0, 0).get()));
    ASSERT_TRUE(UIDriver::moveRow(table, 0, 0, 0, 1));
    EXPECT_EQ(editor()->instrumentsList(), (std::vector<std::string>{"VOR", "HSI"}));
    leave();
}

}  // namespace
