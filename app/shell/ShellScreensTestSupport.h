// What the tests of the shell's screens share (header only): a screen harness
// on a device of a given kind whose key window shows a navigation controller
// over a plain root screen, so that a screen under test can be pushed and
// popped as a user would reach and leave it, the settings store following the
// device's defaults, and a recorder of the unit notifications.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/RunwayFilterController.h"
#include "app/shell/SettingsController.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewController.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/document/BaseUserDefaults.h"

// Every "UnitsChanged" and "UnitsChangedGPS" posted while it lives, as
// "name by sender" pairs.
class UnitNotifications {
public:
    struct Post {
        std::string name;
        const NSObject* sender;
    };

    UnitNotifications()
    {
        for (const char* name : {SettingsController::kUnitsChangedNotification,
                                 SettingsController::kUnitsChangedGPSNotification})
            NSNotificationCenter::defaultCenter()->addObserver(
                this, [this](NSNotification* n) { posts.push_back({textOf(n->name()), n->object()}); },
                nsString(name).get(), nullptr);
    }
    ~UnitNotifications() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    UnitNotifications(const UnitNotifications&) = delete;
    UnitNotifications& operator=(const UnitNotifications&) = delete;

    long count(const char* name, const NSObject* sender) const
    {
        long n = 0;
        for (const Post& post : posts)
            n += post.name == name && post.sender == sender;
        return n;
    }

    std::vector<Post> posts;
};

class ShellScreenTest : public ::testing::Test {
protected:
    void SetUp() override { useDevice(UIDeviceProfile::tallPhone()); }

    void TearDown() override
    {
        harness_.leave();
        navigation_ = nullptr;
        SettingsController::setServices({});
        RunwayFilterController::setFilterChanged({});
    }

    // A fresh window on a device of this kind.
    void useDevice(const UIDeviceProfile& profile)
    {
        harness_.useDevice(profile);
        // The shared store imported the defaults of whichever device came
        // before: it follows this one's.
        {
            BaseAutoreleasePool pool;
            BaseUserDefaults::standardUserDefaults(1)->reloadFromSystem();
        }
        root_ = makeRef<UIViewController>();
        navigation_ = harness_.showInNavigation(root_);
    }

    void push(Ref<UIViewController> screen) { navigation_->pushViewController(std::move(screen), false); }
    void leave() { navigation_->popToRootViewControllerAnimated(false); }

    static void store(const char* key, long long value)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(value), nsString(key));
    }
    static Ref<NSObject> stored(const char* key)
    {
        return NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get());
    }

    static Ref<NSIndexPath> path(long section, long row) { return NSIndexPath::indexPathForRow(row, section); }

    // The cell the screen makes for a row, visible or not.
    static Ref<UITableViewCell> cellOf(UITableViewController* screen, long section, long row)
    {
        return screen->tableView_cellForRowAtIndexPath(screen->tableView(), path(section, row).get());
    }

    // The texts of a section's rows, visible or not.
    static std::vector<std::string> rowTexts(UITableViewController* screen, long section)
    {
        std::vector<std::string> texts;
        for (long row = 0; row < screen->tableView_numberOfRowsInSection(screen->tableView(), section); ++row) {
            Ref<UITableViewCell> cell = cellOf(screen, section, row);
            texts.push_back(cell && cell->textLabel()->text() ? textOf(cell->textLabel()->text()) : "(none)");
        }
        return texts;
    }

    ScreenHarness harness_ {UIDeviceProfile::tallPhone()};
    Ref<UIViewController> root_;
    UINavigationController* navigation_ = nullptr;
};
