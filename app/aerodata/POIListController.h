// POIListController: waypoint records under the first letter of their
// identifier, for a country, a state or a search. A loader thread completes
// copies of the records (names, elevations, runways) and hands them to the
// main thread, which puts them in place of the light ones and reloads: the
// table never reads a record the loader is writing. Leaving the screen
// stops the loader at its next record.
#pragma once

#include "app/aerodata/DetailsLoader.h"
#include "app/aerodata/POISearchController.h"

class POIListController : public POISearchController {
public:
    POIListController(POISelectorPaneController& owner, const ActiveCountriesController& countries);
    // A new list without title.
    static Ref<POIListController> tempController(POISelectorPaneController& owner,
                                                 const ActiveCountriesController& countries);

    // Groups the records with an identifier, then starts a loader (after the
    // previous one has ended).
    void sortContentInSections() override;
    // The record of a row (the completed copy once the loader handed it over).
    NSMutableDictionary* recordAt(const NSIndexPath* indexPath) const;
    // Opens the details of the row's record.
    void showDetails(const NSIndexPath* indexPath);
    // Whether a loader is at work (main thread).
    bool isLoading() const noexcept { return loader_.isLoading(); }

    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath*) override { return 54; }
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    DetailsLoader loader_;
};
