// The list of the saved navigation plans: the face of the plan store
// (`NavPlanStore`, which holds the sections, the files, import and export)
// for the screens that name the plan list, and the selection list in which
// the pilot picks a plan. The list shows the sections as they were when it
// came on screen, so a reload on another thread never changes rows under it.
// Screens on the main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/navplan/NavPlanStore.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewController.h"

struct AppContext;

class NavplansController : public UITableViewController {
public:
    // Who takes the plan chosen in the selection list.
    using Owner = std::function<void(const Ref<NSMutableDictionary>& plan)>;

    static Ref<NSString> savePath() { return NavPlanStore::savePath(); }
    // The shared plan list over the shared store, created on first use.
    static NavplansController* sharedController();

    static Ref<NSString> freshSaveName() { return NavPlanStore::freshSaveName(); }
    [[nodiscard]] static bool writePlan(const NSDictionary* plan, const NSString* path)
    {
        return NavPlanStore::writePlan(plan, path);
    }
    static Ref<NSMutableDictionary> readPlan(const NSString* path) { return NavPlanStore::readPlan(path); }

    NavPlanStore* store() const noexcept { return store_.get(); }

    void loadNavPlans() { store_->loadNavPlans(); }
    Ref<NSMutableDictionary> navPlanWithSaveName(const NSString* name) { return store_->navPlanWithSaveName(name); }
    Ref<NSMutableArray> sectionForName(const NSString* title) { return store_->sectionForName(title); }
    Ref<NSMutableDictionary> sections() const { return store_->sections(); }
    std::vector<Ref<NSString>> sectionsTitles() const { return store_->sectionsTitles(); }

    void renameFlightPlan(const NSString* oldName, const NSString* newName)
    {
        store_->renameFlightPlan(oldName, newName);
    }
    // The plan as GPX 1.1 text (UTF-8), as mailed and offered to the transfer page.
    Ref<NSData> gpxRepresentationOfFlightPlan(const NSDictionary* plan) const;
    // The plan as the outside flight-plan service's upload XML.
    Ref<NSString> veZEDRepresentationOfFlightPlan(const NSDictionary* plan) const;

    Ref<NSArray> availableVirtualFiles() const { return store_->availableVirtualFiles(); }
    Ref<NSData> virtualItemForID(const NSString* fileID) const { return store_->virtualItemForID(fileID); }
    [[nodiscard]] bool importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog)
    {
        return store_->importItem(item, withID, resultLog);
    }
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID)
    {
        return store_->deleteVirtualItemWithID(fileID);
    }
    Ref<NSMutableDictionary> lookUpWaypointAtLon(double longitude, double latitude)
    {
        return store_->lookUpWaypointAtLon(longitude, latitude);
    }

    // A new navigation controller holding a new list in selection mode over
    // the store, titled "kRoutes"; `list` (may be null) gets the list.
    static Ref<UINavigationController> selectionController(const AppContext& context, Ref<NavPlanStore> store,
                                                           NavplansController** list = nullptr);
    // A list over the store; the context (null for the shared store face)
    // tells it the active route, whose plan's file it may delete.
    NavplansController(const AppContext* context, Ref<NavPlanStore> store, bool selector);

    bool isSelector() const noexcept { return selector_; }
    // Set by callers that want the chosen plan handed on; without one the list only closes.
    void setOwner(Owner owner) { owner_ = std::move(owner); }
    const Ref<NSMutableDictionary>& selectedNavigationPlan() const noexcept { return selected_; }

    // The plans are read again each time the list comes on screen.
    void viewWillAppear(bool animated) override;
    // Hands the selected plan to the owner, then closes the list.
    void select();
    // Closes the list: the modal screen it is shown in goes.
    void cancel();

    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView* tableView) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    // Deleting a row deletes the plan's file; the active plan's deletion leaves no active plan.
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;

private:
    NSMutableArray* sectionAt(long section) const;
    Ref<NSMutableDictionary> planAt(const NSIndexPath* indexPath) const;

    const AppContext* context_ = nullptr;
    Ref<NavPlanStore> store_;
    const bool selector_ = false;
    Owner owner_;
    Ref<NSMutableDictionary> selected_;
    // The sections shown, as read when the list came on screen.
    Ref<NSMutableDictionary> shownSections_;
    std::vector<Ref<NSString>> shownTitles_;
};
