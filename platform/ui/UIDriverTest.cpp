#include "platform/ui/UIDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIWindow.h"

namespace {

class RecordingController : public UIViewController {
public:
    RecordingController(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log)
    {
        setTitle(nsString(name_));
    }
    void viewDidLoad() override { log_->push_back(name_ + " load"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + " didDisappear"); }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const override { return true; }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// A table of fruit in two sections, reorderable.
class FruitSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(rows.size()); }
    long tableView_numberOfRowsInSection(UITableView*, long section) override
    {
        return static_cast<long>(rows[static_cast<std::size_t>(section)].size());
    }
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override
    {
        return section == 0 ? nsString("Fruit") : nullptr;
    }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* path) override
    {
        Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier("fruit");
        if (cell)
            ++reused;
        else
            cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "fruit");
        cell->textLabel()->setText(
            nsString(rows[static_cast<std::size_t>(path->section())][static_cast<std::size_t>(path->row())]));
        cell->detailTextLabel()->setText(nsString(std::to_string(path->row())));
        cell->setAccessoryType(path->row() == 0 ? UITableViewCellAccessoryCheckmark
                                                : UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
    bool tableView_canMoveRowAtIndexPath(UITableView*, NSIndexPath* path) override { return path->section() == 0; }
    void tableView_moveRowAtIndexPath(UITableView*, NSIndexPath* from, NSIndexPath* to) override
    {
        auto& source = rows[static_cast<std::size_t>(from->section())];
        std::string moved = source[static_cast<std::size_t>(from->row())];
        source.erase(source.begin() + from->row());
        auto& target = rows[static_cast<std::size_t>(to->section())];
        target.insert(target.begin() + to->row(), moved);
    }
    void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath* path) override
    {
        selections.push_back(path->description());
    }

    std::vector<std::vector<std::string>> rows{{"apple", "pear", "plum"}, {"fig"}};
    std::vector<std::string> selections;
    int reused = 0;
};

class FieldDelegate : public UITextFieldDelegate {
public:
    void textFieldDidBeginEditing(UITextField*) override { events.push_back("begin"); }
    void textFieldDidEndEditing(UITextField* field) override { events.push_back("end " + field->text()->text()); }
    bool textFieldShouldReturn(UITextField* field) override
    {
        field->resignFirstResponder();
        return true;
    }
    std::vector<std::string> events;
};

class UIDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    }
    void TearDown() override
    {
        if (UIResponder* responder = UIResponder::currentFirstResponder())
            responder->resignFirstResponder();
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    std::string labels(UITableView* table)
    {
        std::string all;
        for (long s = 0; s < table->numberOfSections(); ++s)
            for (long r = 0; r < table->numberOfRowsInSection(s); ++r)
                if (UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, s).get()))
                    all += cell->textLabel()->text()->text() + " ";
        return all;
    }

    Ref<UIWindow> window;
    std::vector<std::string> log;
};

TEST_F(UIDriverTest, TapsReachTheFrontmostEnabledViewAndSkipHiddenOnes)
{
    window->makeKeyAndVisible();
    auto back = makeRef<UISwitch>(CGRectMake(10, 100, 0, 0));
    auto front = makeRef<UISwitch>(CGRectMake(10, 100, 0, 0));
    window->addSubview(back);
    window->addSubview(front);
    int changes = 0;
    front->addTarget(this, [&](UIControl*) { ++changes; }, UIControlEventValueChanged);

    EXPECT_EQ(UIDriver::tapAt({20, 110}), front.get());
    EXPECT_TRUE(front->isOn());
    EXPECT_FALSE(back->isOn());
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(UIDriver::tap(back.get()));  // covered

    front->setHidden(true);
    EXPECT_TRUE(UIDriver::tap(back.get()));
    EXPECT_TRUE(back->isOn());
    front->setHidden(false);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(UIDriver::tapAt({20, 110}), back.get());
    EXPECT_FALSE(back->isOn());

    auto segments = makeRef<UISegmentedControl>(std::vector<std::string>{"Map", "List"});
    segments->setFrame(CGRectMake(0, 200, 200, 30));
    segments->setSelectedSegmentIndex(0);
    window->addSubview(segments);
    UIDriver::tapAt({150, 210});
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    EXPECT_EQ(segments->describeContents(), "Map | *List*");
}

TEST_F(UIDriverTest, AutoresizingKeepsMarginsAndStretchesFlexibleParts)
{
    auto parent = makeRef<UIView>(CGRectMake(0, 0, 200, 100));
    auto stretching = makeRef<UIView>(CGRectMake(10, 10, 180, 20));
    stretching->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto pinnedRight = makeRef<UIView>(CGRectMake(170, 50, 20, 20));
    pinnedRight->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    parent->addSubview(stretching);
    parent->addSubview(pinnedRight);

    parent->setFrame(CGRectMake(0, 0, 300, 150));

    EXPECT_EQ(stretching->frame(), CGRectMake(10, 10, 280, 20));
    EXPECT_EQ(pinnedRight->frame(), CGRectMake(270, 100, 20, 20));
    EXPECT_EQ(pinnedRight->convertPointToView({0, 0}, parent.get()).x, 270);
}

TEST_F(UIDriverTest, NavigationStackPushesPopsThroughTheBackButtonAndTellsTheScreens)
{
    auto root = makeRef<RecordingController>("root", &log);
    auto navigation = makeRef<UINavigationController>(root);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"root load", "root willAppear", "root didAppear"}));
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 44, 320, 460 - 44));
    log.clear();

    auto detail = makeRef<RecordingController>("detail", &log);
    navigation->pushViewController(detail, true);
    EXPECT_EQ(navigation->topViewController(), detail.get());
    EXPECT_EQ(detail->navigationController(), navigation.get());
    EXPECT_EQ(navigation->navigationBar()->describeContents(), "< root | detail");
    EXPECT_EQ(log, (std::vector<std::string>{"detail load", "root willDisappear", "root didDisappear",
                                             "detail willAppear", "detail didAppear"}));
    log.clear();

    UIDriver::tapAt({20, 20 + 22});  // the back button
    EXPECT_EQ(navigation->topViewController(), root.get());
    EXPECT_EQ(detail->navigationController(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"detail willDisappear", "detail didDisappear", "root willAppear",
                                             "root didAppear"}));
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);  // the root stays
}

TEST_F(UIDriverTest, TabsSwitchOnTapAndModalScreensCoverAndLeave)
{
    auto tabs = makeRef<UITabBarController>();
    auto first = makeRef<RecordingController>("first", &log);
    auto second = makeRef<RecordingController>("second", &log);
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_EQ(second->isViewLoaded(), false);

    UIDriver::tapAt({240, 480 - 20});
    EXPECT_EQ(tabs->selectedViewController(), second.get());
    EXPECT_EQ(tabs->tabBar()->describeContents(), "first | *second*");
    EXPECT_FALSE(first->view()->window());
    EXPECT_EQ(second->tabBarController(), tabs.get());

    log.clear();
    auto modal = makeRef<RecordingController>("modal", &log);
    bool presented = false;
    second->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_TRUE(presented);
    EXPECT_EQ(second->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), second.get());
    EXPECT_EQ(modal->view()->window(), window.get());
    EXPECT_EQ(UIDriver::tapAt({160, 240}), modal->view());

    modal->dismissViewControllerAnimated(true);
    EXPECT_EQ(second->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->window(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"modal load", "modal willAppear", "modal didAppear",
                                             "modal willDisappear", "modal didDisappear"}));
}

TEST_F(UIDriverTest, TableShowsRowsReusesCellsSelectsAndMovesRows)
{
    FruitSource source;
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 120), UITableViewStylePlain);
    table->setDataSource(&source);
    table->setDelegate(&source);
    window->addSubview(table);
    window->makeKeyAndVisible();
    table->reloadData();

    // 22 header + 44 + 44, the third row peeks in, the fig lies below.
    EXPECT_EQ(labels(table.get()), "apple pear plum ");
    UITableViewCell* apple = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_EQ(apple->frame(), CGRectMake(0, 22, 320, 44));
    EXPECT_EQ(apple->detailTextLabel()->text()->text(), "0");
    EXPECT_EQ(apple->accessoryType(), UITableViewCellAccessoryCheckmark);

    table->setContentOffset({0, 120});
    EXPECT_EQ(labels(table.get()), "plum fig ");
    EXPECT_GT(source.reused, 0);

    UIDriver::selectRow(table.get(), 0, 1);
    EXPECT_EQ(source.selections, std::vector<std::string>{"[0, 1]"});
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0).get())->isSelected());
    EXPECT_TRUE(table->indexPathForSelectedRow()->isEqual(NSIndexPath::indexPathForRow(1, 0).get()));

    EXPECT_FALSE(UIDriver::moveRow(table.get(), 0, 0, 0, 2));  // not editing
    table->setEditing(true, false);
    EXPECT_FALSE(UIDriver::moveRow(table.get(), 1, 0, 0, 0));  // the fig cannot move
    EXPECT_FALSE(UIDriver::moveRow(table.get(), 0, 0, 0, 3));  // past the end
    EXPECT_TRUE(UIDriver::moveRow(table.get(), 0, 0, 0, 2));
    EXPECT_EQ(source.rows[0], (std::vector<std::string>{"pear", "plum", "apple"}));
    table->setContentOffset({0, 0});
    EXPECT_EQ(labels(table.get()), "pear plum apple ");

    // While editing a tap selects nothing unless the table allows it then.
    source.selections.clear();
    UIDriver::selectRow(table.get(), 0, 2);
    EXPECT_TRUE(source.selections.empty());
    table->setAllowsSelectionDuringEditing(true);
    UIDriver::selectRow(table.get(), 0, 2);
    EXPECT_EQ(source.selections, std::vector<std::string>{"[0, 2]"});
}

TEST_F(UIDriverTest, TypingGoesToTheFocusedFieldAndTheKeyboardComesAndGoes)
{
    window->makeKeyAndVisible();
    FieldDelegate delegate;
    auto field = makeRef<UITextField>(CGRectMake(10, 50, 200, 30));
    field->setDelegate(&delegate);
    window->addSubview(field);
    std::vector<std::string> notifications;
    auto* centre = NSNotificationCenter::defaultCenter();
    centre->addObserver(this, [&](NSNotification*) { notifications.push_back("shown"); },
                        nsString(UIKeyboardDidShowNotification).get(), nullptr);
    centre->addObserver(this, [&](NSNotification*) { notifications.push_back("hidden"); },
                        nsString(UIKeyboardDidHideNotification).get(), nullptr);

    EXPECT_FALSE(UIDriver::type("x"));
    EXPECT_TRUE(UIDriver::tap(field.get()));
    EXPECT_TRUE(field->isFirstResponder());
    UIWindow* keyboard = UIApplication::sharedApplication()->keyboardWindow();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_FALSE(keyboard->isHidden());
    EXPECT_EQ(UIApplication::sharedApplication()->windows().back(), keyboard);
    EXPECT_TRUE(UIDriver::type("12,5"));
    EXPECT_TRUE(UIDriver::pressReturn());
    centre->removeObserver(this);

    EXPECT_EQ(delegate.events, (std::vector<std::string>{"begin", "end 12,5"}));
    EXPECT_EQ(notifications, (std::vector<std::string>{"shown", "hidden"}));
    EXPECT_TRUE(keyboard->isHidden());
}

class NoteDelegate : public UITextViewDelegate {
public:
    void textViewDidBeginEditing(UITextView*) override { events.push_back("begin"); }
    void textViewDidChange(UITextView* view) override { events.push_back("change " + view->text()->text()); }
    void textViewDidEndEditing(UITextView*) override { events.push_back("end"); }
    std::vector<std::string> events;
};

TEST_F(UIDriverTest, TextViewTakesSeveralLinesAndOnlyWhenEditable)
{
    window->makeKeyAndVisible();
    NoteDelegate delegate;
    auto note = makeRef<UITextView>(CGRectMake(10, 50, 300, 100));
    note->setDelegate(&delegate);
    window->addSubview(note);

    note->setEditable(false);
    UIDriver::tap(note.get());
    EXPECT_FALSE(note->isFirstResponder());

    note->setEditable(true);
    UIDriver::tap(note.get());
    EXPECT_TRUE(UIDriver::type("Fuel"));
    EXPECT_TRUE(UIDriver::pressReturn());
    EXPECT_TRUE(UIDriver::type("ok"));
    EXPECT_EQ(note->text()->text(), "Fuel\nok");
    EXPECT_TRUE(note->resignFirstResponder());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"begin", "change Fuel", "change Fuel\n", "change Fuel\nok", "end"}));
}

TEST_F(UIDriverTest, SwipesFireOnlyRecognisersOfTheirDirectionAndFingers)
{
    window->makeKeyAndVisible();
    auto view = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
    auto child = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
    view->addSubview(child);
    window->addSubview(view);
    int fired = 0;
    auto swipe = makeRef<UISwipeGestureRecognizer>([&](UIGestureRecognizer* recognizer) {
        ++fired;
        EXPECT_EQ(recognizer->state(), UIGestureRecognizerStateEnded);
    });
    swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    swipe->setNumberOfTouchesRequired(3);
    view->addGestureRecognizer(swipe);

    EXPECT_FALSE(UIDriver::swipe(child.get(), UISwipeGestureRecognizerDirectionLeft, 1));
    EXPECT_FALSE(UIDriver::swipe(child.get(), UISwipeGestureRecognizerDirectionRight, 3));
    EXPECT_TRUE(UIDriver::swipe(child.get(), UISwipeGestureRecognizerDirectionLeft, 3));
    EXPECT_EQ(fired, 1);
}

TEST_F(UIDriverTest, RotationTurnsTheScreenWhereTheRootAllowsIt)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    window->setFrame(UIScreen::mainScreen()->bounds());
    auto root = makeRef<RecordingController>("root", &log);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 768, 1024));

    UIDriver::rotate(UIInterfaceOrientationLandscapeLeft);

    EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, 1024, 768));
    EXPECT_EQ(root->interfaceOrientation(), UIInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 20, 1024, 748));
    EXPECT_EQ(UIDriver::viewTree(window.get()), "UIWindow (0, 0, 1024, 768)\n  UIView (0, 20, 1024, 748)\n");
}

}  // namespace
