// The store of the saved navigation plans: the ".nav" files of the folder
// "navplans" in the user's documents, read into alphabetical sections, and
// the one place that names and writes a plan's file.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

class NavplansController : public UIViewController {
public:
    // The plan folder, created with any missing parents when absent.
    static Ref<NSString> savePath();
    // The shared plan store, created on first use. Main thread.
    static NavplansController* sharedController();

    // A plan's file name without the extension, from the current time: the
    // seconds since 1 January 2001 UTC as "%.01f"; a name whose file already
    // exists in the folder gives way to the next free tenth, so two plans
    // first saved within one tenth of a second keep two files.
    static Ref<NSString> freshSaveName();
    // Writes the plan atomically as an XML property list to the folder, under
    // its "saveName" with ".nav". False, with the reason reported, when the
    // plan holds a value no property list can hold or the file cannot be
    // written; the earlier file then stays as it was.
    [[nodiscard]] static bool writePlan(const NSDictionary* plan, const NSString* path);
    // The plan of a ".nav" file with mutable containers at every level and
    // "saveName" taken from the file name; nil for a file that is no
    // property-list dictionary or has no "Legs" array.
    static Ref<NSMutableDictionary> readPlan(const NSString* path);

    // Rebuilds the sections from the folder: every ".nav" file whose name does
    // not begin with "." and that reads as a plan, under the upper-cased first
    // character of its title, sorted by title with the plain comparison.
    void loadNavPlans();
    // The plan whose "saveName" is the name, or nil; loads first when never loaded.
    Ref<NSMutableDictionary> navPlanWithSaveName(const NSString* name);
    // The section of a title, created empty when missing.
    Ref<NSMutableArray> sectionForName(const NSString* title);

    const NSMutableDictionary* sections() const { return sections_.get(); }
    const std::vector<Ref<NSString>>& sectionsTitles() const { return sectionsTitles_; }

private:
    NavplansController() = default;

    Ref<NSMutableDictionary> sections_;
    std::vector<Ref<NSString>> sectionsTitles_;
};
