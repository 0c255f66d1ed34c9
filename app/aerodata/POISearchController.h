// POISearchController: the selector's "Search" tab: names (countries, or the
// states of the United States) under their first letter, and a search bar
// that looks waypoints up from three characters on. A country or a state
// opens its waypoints, a search its results (a results screen shows the next
// search in place).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "platform/foundation/NSArray.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchBarDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

class POISearchController : public UIViewController,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public UISearchBarDelegate {
public:
    // Searches shorter than this only reload the table.
    static constexpr std::size_t kMinimumSearch = 3;

    // Over the waypoint database owner and the active countries (the shared
    // ones in the application).
    POISearchController(POISelectorPaneController& owner, const ActiveCountriesController& countries);
    // The root: titled "Search", the active countries.
    static Ref<POISearchController> tempController(POISelectorPaneController& owner,
                                                   const ActiveCountriesController& countries);

    NSArray* inputContent() const noexcept { return inputContent_.get(); }
    void setInputContent(Ref<NSArray> content) { inputContent_ = std::move(content); }
    const std::string& country() const noexcept { return country_; }
    void setCountry(std::string country) { country_ = std::move(country); }
    bool searchResults() const noexcept { return searchResults_; }
    void setSearchResults(bool results) noexcept { searchResults_ = results; }
    const std::vector<std::string>& sections() const noexcept { return sections_; }
    UITableView* listTableView() const noexcept { return listTableView_.get(); }
    UISearchBar* searchBar() const noexcept { return searchBar_.get(); }

    // Groups inputContent under the upper-cased first characters, sorted.
    virtual void sortContentInSections();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(sections_.size()); }
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return sections_; }
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    void searchBarSearchButtonClicked(UISearchBar* searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar* searchBar) override;

protected:
    // The item of a row; none outside the sections.
    NSObject* itemAt(const NSIndexPath* indexPath) const;
    // Whether this screen is the top of its navigation stack (pushes happen only then).
    bool isTopScreen() const;
    void push(Ref<UIViewController> screen);
    // The section key of a text: its first character upper-cased; empty for none.
    static std::string sectionKey(const std::string& text);

    POISelectorPaneController& owner_;
    const ActiveCountriesController& countries_;
    Ref<NSArray> inputContent_;
    std::map<std::string, std::vector<Ref<NSObject>>> content_;
    std::vector<std::string> sections_;

private:
    std::string country_;
    bool searchResults_ = false;
    Ref<UITableView> listTableView_;
    Ref<UISearchBar> searchBar_;
};
