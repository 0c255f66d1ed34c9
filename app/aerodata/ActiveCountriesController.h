// ActiveCountriesController: the countries whose waypoints take part in the
// waypoint screens. Every country of the resource "Countries.plist" is
// active unless the pilot switched it off; the switched-off ("dismissed")
// names are kept in "DismissedCountries.plist" of the documents folder,
// written whole after each change, so no change is lost when the
// application ends. Edits happen on the main thread; the database owner
// reads the set from its loading thread, so reads and writes take a lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

class ActiveCountriesController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public UIAlertViewDelegate {
public:
    static ActiveCountriesController* sharedController();

    // Reads the resource's countries and the documents' dismissed list now.
    ActiveCountriesController();

    // Every country, in the resource's order.
    const std::vector<std::string>& allCountries() const { return allCountries_; }
    // allCountries without the dismissed ones, in the same order.
    std::vector<std::string> getActiveCountries() const;
    // True unless dismissed (a name not among allCountries counts as active).
    bool isCountryActive(const std::string& country) const;
    std::vector<std::string> dismissedCountries() const;
    static std::string dismissedCountriesPath();

    // A tap on a row: dismissed becomes active and the other way round.
    void toggleCountry(const std::string& country);
    // The alert's two buttons: every country active, or none.
    void selectAll();
    void deselectAll();
    // The "edit" button of the navigation bar: an alert offering both.
    void showSelectionAlert();

    // Table content: the 26 letters "A" to "Z" as sections, each listing the
    // countries whose first character upper-cases to it.
    static const std::vector<std::string>& sections();
    std::size_t rowsInSection(std::size_t section) const;
    std::string contentAtPath(std::size_t section, std::size_t row) const;

    // The screen: one row per country under its letter, the title black
    // with "kEnabled" in green, or light grey with "kDisabled" in red.
    void loadView() override;
    UITableView* activeCountriesTab() const { return activeCountriesTab_.get(); }
    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    // The letters, at the side.
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return sections(); }
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    // Button 1 selects every country, button 2 none; cancel changes nothing.
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    // Writes the dismissed list whole; a failure is logged and the list
    // stays in memory.
    void saveDismissed() const;

    std::vector<std::string> allCountries_;
    std::map<std::string, std::vector<std::string>> sortedCountries_;
    mutable std::mutex lock_;
    std::vector<std::string> dismissed_;
    Ref<UITableView> activeCountriesTab_;
};
