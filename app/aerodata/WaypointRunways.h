// WaypointRunways: the runway vocabulary of the waypoint screens (forwarded
// to RunwayVocabulary, which the map uses too) and, as a screen, the runways
// of a user aerodrome: its list is the record's own "waypoint_runways", so each
// change is a change of the record. A runway deleted here is only noted by
// the store: the row goes when the waypoint is saved, never before.
#pragma once

#include <string>

#include "app/aerodata/AbstractListController.h"
#include "app/aerodata/RunwayVocabulary.h"
#include "platform/foundation/NSMutableArray.h"

class CustomWaypointsController;

class WaypointRunways : public AbstractListController {
public:
    // ---- vocabulary (RunwayVocabulary's) ---------------------------------
    static int surfaceFromString(const std::string& text) { return RunwayVocabulary::surfaceFromString(text); }
    static std::string surfaceForSurfaceID(long long code) { return RunwayVocabulary::surfaceForSurfaceID(code); }
    static std::string formattedWithUnitRunwaySize(long long lengthFeet)
    {
        return RunwayVocabulary::formattedWithUnitRunwaySize(lengthFeet);
    }
    static std::string formattedWithUnitRunwaySize(const std::string& sizeInMetres)
    {
        return RunwayVocabulary::formattedWithUnitRunwaySize(sizeInMetres);
    }
    static std::string formattedWithUnitRunwayLength(long long lengthFeet, long long widthFeet)
    {
        return RunwayVocabulary::formattedWithUnitRunwayLength(lengthFeet, widthFeet);
    }
    static int mainRunwayOrientation(const NSDictionary* waypoint)
    {
        return RunwayVocabulary::mainRunwayOrientation(waypoint);
    }
    static int mainRunwayOrientation(long long orientation, double declination)
    {
        return RunwayVocabulary::mainRunwayOrientation(orientation, declination);
    }

    // ---- the runway list ---------------------------------------------------
    // Deletions go to the store, which carries them out with the next save.
    explicit WaypointRunways(CustomWaypointsController& store);

    std::string nibName() const override { return "WaypointRunways"; }
    // Toggles the table's editing mode.
    void editRunways();
    // Appends a runway "18/36" and opens the editor on it.
    void addRunway();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The main runway direction follows the longest runway.
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;

private:
    // The record's runway list, made mutable in the record when it is not.
    NSMutableArray* runways();
    long runwayCount() const;

    CustomWaypointsController& store_;
};
