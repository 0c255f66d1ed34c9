// The list of the saved navigation plans: the face of the plan store
// (`NavPlanStore`, which holds the sections, the files, import and export)
// for the screens that name the plan list.
#pragma once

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
#include "platform/ui/UIViewController.h"

class NavplansController : public UIViewController {
public:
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

private:
    explicit NavplansController(Ref<NavPlanStore> store);

    Ref<NavPlanStore> store_;
};
