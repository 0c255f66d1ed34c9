/*
 * Drives list screens through a real navigation stack and checks what ends up in the record. The
 * fixture installs a hand-moved clock, so the delayed reload happens when a test advances time and
 * runs the main loop. A test fills a screen, opens it, taps rows, reads the visible texts with
 * their ticks, and goes back, which is the step that writes the choice. The same helpers serve the
 * plain list and a derived picker whose items are numbers.
 */
#include "app/aerodata/AbstractListController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/WaypointTypeController.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

Ref<NSString> text(const char* value) { return NSString::stringWithUTF8String(value); }

class ListControllerTest : public ::testing::Test {
protected:
    ListControllerTest() { PlatformClock::setCurrent(&clock); }
    ~ListControllerTest() override
    {
        // The screen is left while the manual clock is still current. The clock is then withdrawn
        // before the member it points to is destroyed.
        harness.leave();
        PlatformClock::setCurrent(nullptr);
    }

    // The screen pushed over a first one, as the waypoint editor pushes it.
    void open(Ref<AbstractListController> screen)
    {
        // Kept because tap() and rows() work on the table of the screen opened last.
        list = screen;
        // The plain controller underneath gives back() something to pop to; popping is what makes
        // the list disappear and write its choice.
        harness.showInNavigation(makeRef<UIViewController>())->pushViewController(screen, false);
    }
    void back() { harness.navigation()->popViewControllerAnimated(false); }
    void tap(long row) { UIDriver::selectRow(list->theTableView(), 0, row); }
    // The delayed reload, once due.
    void waitForReload()
    {
        // Advancing the clock makes the timer due, and the pass of the run loop fires it. Both
        // steps are needed before the new tick can be read.
        clock.advance(AbstractListController::kReloadDelay);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // The rows' texts, a ticked one marked with "*".
    std::vector<std::string> rows()
    {
        std::vector<std::string> shown;
        UITableView* table = list->theTableView();
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, 0);
            // The table hands out cells for rows on screen, so the row is scrolled into view
            // before its cell is read.
            table->scrollToRowAtIndexPath(path.get());
            UITableViewCell* cell = table->cellForRowAtIndexPath(path.get());
            shown.push_back(cell->textLabel()->text()->text() +
                            (cell->accessoryType() == UITableViewCellAccessoryCheckmark ? "*" : ""));
        }
        return shown;
    }

    ManualClock clock;
    ScreenHarness harness;
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    Ref<AbstractListController> list;
};

TEST_F(ListControllerTest, TheTickedItemIsWrittenOnLeavingAndNoChoiceLeavesTheRecord)
{
    struct Case {
        const char* what;
        const char* stored;  // null: none
        const char* key;     // null: no key
        long tapped;         // -1: none
        std::vector<std::string> shown;
        const char* after;   // null: absent
    };
    // In the second case "delta" matches no item, the index stays at kNotFound and leaving writes
    // nothing. In the last case the tap still sets index 0 and ticks "alpha", but without a key
    // the write is skipped and "delta" remains.
    const Case cases[] = {
        {"the stored item is ticked and kept", "beta", "field", -1, {"alpha", "beta*", "gamma"}, "beta"},
        {"a value not offered ticks nothing and stays", "delta", "field", -1, {"alpha", "beta", "gamma"}, "delta"},
        {"no value and no choice", nullptr, "field", -1, {"alpha", "beta", "gamma"}, nullptr},
        {"a choice replaces the value", "delta", "field", 2, {"alpha", "beta", "gamma*"}, "gamma"},
        {"without a key nothing is written", "delta", nullptr, 0, {"alpha*", "beta", "gamma"}, "delta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record and a fresh screen keep one case's value and selected index out of the
        // next.
        record = NSMutableDictionary::dictionaryWithCapacity(2);
        if (c.stored)
            WaypointRecord::setText(record.get(), "field", c.stored);
        Ref<AbstractListController> screen = AbstractListController::tempController();
        Ref<NSMutableArray> items = NSMutableArray::arrayWithCapacity(3);
        for (const char* item : {"alpha", "beta", "gamma"})
            items->addObject(text(item));
        screen->setContent(items);
        screen->setWaypoint(record);
        if (c.key)
            screen->setTheKey(c.key);
        open(screen);
        if (c.tapped >= 0) {
            tap(c.tapped);
            waitForReload();
        }
        EXPECT_EQ(rows(), c.shown);
        back();
        // Presence is checked apart from the text, so a key that was never written is told from
        // one holding some value.
        EXPECT_EQ(WaypointRecord::has(record.get(), "field"), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(WaypointRecord::text(record.get(), "field"), c.after);
        }
    }
}

// The first tap at 0 s makes a reload due at 0.4 s. The second tap at 0.2 s replaces it with one
// due at 0.6 s, so at 0.5 s nothing has run yet; the last wait moves the clock to 0.9 s and the
// tick appears on "gamma".
TEST_F(ListControllerTest, TwoQuickChoicesLeaveOneTickAfterTheDelayedReload)
{
    Ref<AbstractListController> screen = AbstractListController::tempController();
    Ref<NSMutableArray> items = NSMutableArray::arrayWithCapacity(3);
    for (const char* item : {"alpha", "beta", "gamma"})
        items->addObject(text(item));
    screen->setContent(items);
    screen->setWaypoint(record);
    screen->setTheKey("field");
    open(screen);
    tap(0);
    clock.advance(0.2);
    NSRunLoop::mainRunLoop()->runOnce();
    tap(2);
    // The first reload was replaced by the second, not yet due.
    clock.advance(0.3);
    NSRunLoop::mainRunLoop()->runOnce();
    // The index follows the tap at once; the reload merely redraws the mark.
    EXPECT_EQ(screen->selectedIndex(), 2);
    waitForReload();
    EXPECT_EQ(rows(), (std::vector<std::string> {"alpha", "beta", "gamma*"}));

    // A reload pending when the view is unloaded never runs on it.
    tap(1);
    screen->viewDidUnload();
    waitForReload();
    back();
    // Cancelling the reload does not undo the choice: index 1 was set by the tap, and leaving
    // writes "beta" from it.
    EXPECT_EQ(WaypointRecord::text(record.get(), "field"), "beta");
}

TEST_F(ListControllerTest, TheTypePickerOffersTheUserTypesAndKeepsAnotherUntilAChoice)
{
    WaypointVocabulary::cacheSymbols();
    // Code 7 is a type the picker does not offer, so the lookup finds no row and no tick may
    // appear.
    WaypointRecord::setInteger(record.get(), "waypoint_type", 7);
    Ref<WaypointTypeController> picker =
        AbstractListController::tempController<WaypointTypeController>();
    picker->setWaypoint(record);
    picker->setTheKey("waypoint_type");
    open(picker);
    EXPECT_EQ(picker->title()->text(), "Waypoint type");
    const std::vector<std::string> offered = rows();
    ASSERT_EQ(offered.size(), 12u);  // codes 6, 7 and 13 are not offered
    EXPECT_EQ(offered[0], "User Waypoint");
    EXPECT_EQ(offered[2], "Aerodrome");
    for (const std::string& row : offered)
        EXPECT_EQ(row.find('*'), std::string::npos) << row;
    // Each row shows the symbol of its type.
    for (long row = 0; row < 12; ++row) {
        Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, 0);
        picker->theTableView()->scrollToRowAtIndexPath(path.get());
        // The picker's items are numbers, not texts, and each item's code leads to the symbol its
        // row must show. The comparison is by pointer, so the row has to use the very image that
        // imageForType returns.
        auto* code = dynamic_cast<NSNumber*>(picker->content()->peekObjectAtIndex(static_cast<std::size_t>(row)));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(picker->theTableView()->cellForRowAtIndexPath(path.get())->imageView()->image(),
                  WaypointVocabulary::imageForType(code->longLongValue()).get());
    }
    back();
    // Opening and leaving without a tap must not replace a type that the list cannot show.
    EXPECT_EQ(WaypointRecord::integer(record.get(), "waypoint_type"), 7);

    // A choice is written as a number, and the next opening ticks it.
    open(picker);
    // Row 1 holds code 2. Leaving stores the list item itself, which is why the record then holds
    // an NSNumber and not a text.
    tap(1);
    waitForReload();
    back();
    auto* chosen = dynamic_cast<NSNumber*>(record->objectForKey(text("waypoint_type").get()).get());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->longLongValue(), 2);
    // The same picker is opened again: its next appearance looks up the stored 2 and finds it at
    // row 1.
    open(picker);
    EXPECT_EQ(rows()[1], "Reporting point*");

    picker->viewDidUnload();
    // Unloading makes this picker give up its items.
    EXPECT_EQ(picker->content(), nullptr);
}

} // namespace
