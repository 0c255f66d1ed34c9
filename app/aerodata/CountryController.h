// CountryController: the picker of a user waypoint's country, every country
// under its first letter. The country chosen is also remembered for the
// next waypoint: a waypoint without country opens the list scrolled to it,
// with no row ticked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/aerodata/AbstractListController.h"
#include "app/aerodata/ActiveCountriesController.h"
#include "platform/ui/NSIndexPath.h"

class CountryController : public AbstractListController {
public:
    static constexpr const char* kLastSelectedCountryKey = "lastSelectedCountry";

    // Offers every country the active-countries list knows (the shared one
    // in the application).
    explicit CountryController(const ActiveCountriesController& countries);

    std::string nibName() const override { return "CountryController"; }

    // Files the names of `content` under their upper-cased first character,
    // letters in the order they first occur, and reloads the table.
    void sortCountriesInSections();
    // Empty outside the sections.
    std::string contentAtIndexPath(const NSIndexPath* indexPath) const;
    // None when the name or its letter is not listed.
    Ref<NSIndexPath> indexPathForContentValue(const std::string& name) const;
    const std::vector<std::string>& sections() const noexcept { return sections_; }
    NSIndexPath* selectedIndexPath() const noexcept { return selectedIndexPath_.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Writes the chosen country into the record and remembers it.
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return sections_; }
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    const std::vector<std::string>* namesInSection(long section) const;
    // The row's middle comes to the middle of the table, as far as the rows allow.
    void scrollToMiddle(const NSIndexPath* indexPath);

    const ActiveCountriesController& countries_;
    std::map<std::string, std::vector<std::string>> sortedCountries_;
    std::vector<std::string> sections_;
    Ref<NSIndexPath> selectedIndexPath_;
};
