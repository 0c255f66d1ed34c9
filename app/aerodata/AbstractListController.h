// AbstractListController: a table screen bound to one key of a waypoint
// record being edited. On its own it is a single-choice list: the item the
// pilot ticks is written into the record under that key when the screen is
// left, and leaving without a choice leaves the record as it was. The
// pickers and the editors of the user waypoint derive from it for its
// record, key and table.
#pragma once

#include <string>
#include <utility>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UITextField.h"

class AbstractListController : public UITableViewController, public UITextFieldDelegate {
public:
    // The platform's not-found position: the record's value is not an item.
    static constexpr long kNotFound = 2147483647;
    // Seconds between a choice and the reload that moves the check mark.
    static constexpr double kReloadDelay = 0.4;

    explicit AbstractListController(UITableViewStyle style = UITableViewStylePlain);
    ~AbstractListController() override;

    // A new screen of the given class, made with what the class needs.
    template <class Screen = AbstractListController, class... Needs>
    static Ref<Screen> tempController(Needs&&... needs)
    {
        return makeRef<Screen>(std::forward<Needs>(needs)...);
    }
    // The name of the screen's layout.
    virtual std::string nibName() const { return "CustomWaypoint"; }

    UITableView* theTableView() { return tableView(); }
    NSArray* content() const noexcept { return content_.get(); }
    void setContent(Ref<NSArray> content) { content_ = std::move(content); }
    NSMutableDictionary* waypoint() const noexcept { return waypoint_.get(); }
    void setWaypoint(Ref<NSMutableDictionary> waypoint) { waypoint_ = std::move(waypoint); }
    // Empty: no key.
    const std::string& theKey() const noexcept { return theKey_; }
    void setTheKey(std::string key) { theKey_ = std::move(key); }
    long selectedIndex() const noexcept { return selectedIndex_; }

    // The image beside a row; none here.
    virtual Ref<UIImage> imageAtIndexPath(NSIndexPath* indexPath);
    // Ends editing in the field; the derived editors' fields rely on it.
    bool textFieldShouldReturn(UITextField* textField) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

protected:
    // The text of a row's item: its entry in the bundle's string table, the
    // item's own text without one.
    virtual Ref<NSString> textForItem(const NSObject* item);
    // The table reloads after kReloadDelay; one still pending is replaced.
    void reloadLater();
    void cancelReload();
    // The popover size of every editor screen on a tablet.
    static bool isTablet();

private:
    Ref<NSArray> content_;
    Ref<NSMutableDictionary> waypoint_;
    std::string theKey_;
    long selectedIndex_ = -1;
    Ref<NSTimer> pendingReload_;
};
