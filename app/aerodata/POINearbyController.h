// POINearbyController: the selector's "Nearby" tab: the map's waypoints
// around the aircraft within 80 NM, nearest first, in bands of ten distance
// units, filtered by kind with seven toggle buttons whose choice is kept in
// "nearbyTypes". The list works on its own copies of the map's records (with
// their distance under "current_distance"), completed by a loader thread.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "app/aerodata/DetailsLoader.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/common/Units.h"
#include "platform/foundation/NSArray.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

class POINearbyController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kNearbyTypesKey = "nearbyTypes";
    // Aerodromes and navaids.
    static constexpr long long kDefaultFilter = 0x1FC02;
    // 80 NM: a waypoint farther is not listed.
    static constexpr double kMaximumDistance = 148160;
    enum Button { kAirfield, kFix, kWaypoint, kHeliport, kSeaplane, kIfrWaypoints, kNavaids, kButtonCount };

    // Over the waypoint database owner (the shared one in the application).
    explicit POINearbyController(POISelectorPaneController& owner, const Units& units = Units::sharedUnits());
    // Titled "Nearby".
    static Ref<POINearbyController> tempController(POISelectorPaneController& owner);

    // The bits a button writes, and the bit that selects it.
    static long long bitsOfButton(Button button);
    static int stateBitOfButton(Button button);
    // The band (0, 10, 20...) of a distance in metres.
    static unsigned bandOf(double metres, double distanceFactor);

    UIButton* button(Button which) const { return buttons_[which].get(); }
    UITableView* listTableView() const noexcept { return listTableView_.get(); }
    const std::vector<unsigned>& sections() const noexcept { return sections_; }
    // The listed copy of a row, nearest first in its band.
    NSMutableDictionary* recordAt(const NSIndexPath* indexPath) const;
    bool isLoading() const noexcept { return loader_.isLoading(); }

    // Toggles the sender (none: no button), stores the filter, rebuilds the
    // bands and restarts the loader.
    void sortWaypoints(UIButton* sender);
    void showDetails(const NSIndexPath* indexPath);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(sections_.size()); }
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    double tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath*) override { return 54; }
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    const std::vector<Ref<NSMutableDictionary>>* band(long section) const;
    void layOutButtons();

    POISelectorPaneController& owner_;
    const Units& units_;
    Ref<NSArray> inputContent_;
    std::map<unsigned, std::vector<Ref<NSMutableDictionary>>> filteredContent_;
    std::vector<unsigned> sections_;
    std::array<Ref<UIButton>, kButtonCount> buttons_;
    Ref<UITableView> listTableView_;
    DetailsLoader loader_;
};
