#pragma once

#include "app/sensors/SensorsManager.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIProgressOverlay.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class BaseString;
class WeatherObject;
class WeatherSource;

// The list of the user's favourite weather stations: one row per favourite
// with its decoded METAR (or the raw text when "raw_weather" is on) on a
// background coloured by the station's weather state. The search bar above
// adds stations, deleting a row removes one, the refresh button fetches them
// all again behind a progress overlay, and a row opens the station's report.
//
// Main thread only. A refresh fetches on a global dispatch queue and comes
// back to the main queue for saving and for every view change.
class WeatherController : public UIViewController,
                          private UITableViewDataSource,
                          private UITableViewDelegate,
                          private UISearchBarDelegate {
public:
    static constexpr const char* kTitle = "Weather report";
    static constexpr const char* kLoadingText = "Loading weather information";
    static constexpr const char* kSectionHeader = "Favorite weather stations";
    static constexpr const char* kRawReuseIdentifier = "weatherCellRaw";
    static constexpr double kRawRowHeight = 86;
    static constexpr CGSize kPopoverSize{320, 480};

    // The list over the shared weather source and sensors manager, made on first use.
    static WeatherController* sharedController();
    // The navigation controller (black bar) with the shared list as root.
    static UINavigationController* sharedNavigationController();
    // A navigation controller as the shared one, over `list`: black bar,
    // the list's title, and on a tablet the popover size of the list.
    static Ref<UINavigationController> navigationControllerWithList(Ref<WeatherController> list);

    // A list over `source`, which must outlive it; station elevations are
    // written by the altitude formatter of `sensors`, in the user's unit.
    WeatherController(WeatherSource* source, Ref<SensorsManager> sensors);

    // The background of a row for a weather state (0 to 3; 0 also for no report).
    static Ref<UIColor> colorForWeatherState(int state);
    // The first line of a decoded row: the id, then the station's name and
    // elevation when the database knows it.
    std::string stationTitle(BaseString* stationId) const;

    UISearchBar* stationSearch() const noexcept { return stationSearch_.get(); }
    UITableView* stationList() const noexcept { return stationList_.get(); }
    UIProgressOverlay* progressView() const noexcept { return progressView_.get(); }

    void edit();
    void refreshAllStations();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

private:
    void refreshDidFinish();
    Ref<UITableViewCell> decodedCell(UITableView* table, BaseString* stationId, WeatherObject* report);
    Ref<UITableViewCell> rawCell(UITableView* table, BaseString* stationId, WeatherObject* report);

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    void searchBarSearchButtonClicked(UISearchBar* searchBar) override;
    void searchBarCancelButtonClicked(UISearchBar* searchBar) override;

    WeatherSource* const source_;
    const Ref<SensorsManager> sensors_;
    Ref<UISearchBar> stationSearch_;
    Ref<UITableView> stationList_;
    Ref<UIProgressOverlay> progressView_;
};
