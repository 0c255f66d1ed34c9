#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/common/AppContext.h"
#include "app/map/CalibratedChart.h"
#include "app/map/WaypointOverlayOwner.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

class BaseDate;

// The card of what was picked on the map: for a waypoint its summary
// (symbol, identifier, name, elevation or type, position, bearing and
// distance from the aircraft, civil twilight), the route actions of edit
// mode, its frequencies, runways, documents and approach charts; for a pick
// of NOTAMs or airspaces, the list of them. A view over the map on a phone,
// a popover's content on a tablet; one shared card serves every pick.
// Main thread, but for the twilight computed on a background queue: its
// text is taken on the main queue only for the pick it was computed for.
class WaypointOverlayController : public UIViewController,
                                  private UITableViewDataSource,
                                  private UITableViewDelegate {
public:
    // Action codes: bit 0 edit mode, bit 1 the waypoint is in the route,
    // bit 2 it is temporary.
    static constexpr int kEditCode = 1, kInRouteCode = 2, kTemporaryCode = 4;
    enum Section : long { kSummary, kEdit, kFrequencies, kRunways, kDocuments, kVisualCharts, kInstrumentCharts };

    // The card start-up made (null before) and installs.
    static WaypointOverlayController* sharedController();
    static void setSharedController(Ref<WaypointOverlayController> controller);

    // `twilightQueue` computes the twilight (the high-priority global queue
    // by default); it must outlive the card.
    explicit WaypointOverlayController(const AppContext& context, DispatchQueue* twilightQueue = nullptr);

    // Fills the card for a pick: a waypoint (its details completed), or a
    // result with "zones" or "notams". The type table is not read.
    void updateWithWaypoint(Ref<NSDictionary> waypoint, NSDictionary* types = nullptr);
    // The database record of a result that came from a lookup ("id"), else
    // (or when that row is gone) the result itself; through the shared
    // card's databases.
    static Ref<NSDictionary> cleanWaypointForWaypoint(NSDictionary* result);
    Ref<NSDictionary> cleanWaypoint(NSDictionary* result) const;
    // Phone: the card leaves the screen. Tablet: the map closes the popover.
    void closeOverlay(NSObject* sender);

    // Actions of the summary and edit rows.
    void select(NSObject* sender);
    void addWaypoint(NSObject* sender);
    void removeWaypoint(NSObject* sender);
    void addWaypointToDB(NSObject* sender);

    void loadWaypointDocuments(const std::string& identifier);
    // Starts computing the twilight of the waypoint shown.
    void loadSunriseSunsetAsync();
    // "HH:MM lt\nHH:MM lt" of the civil twilight at the position today
    // (BaseDate's clock), in the position's local time; empty when the sun
    // never gets 6 degrees below the horizon or above it.
    static std::string twilightTextAt(double latitude, double longitude);
    static std::string classNameFromClass(int zoneClass);
    static std::string hourMinsFromBaseDate(const BaseDate* date);
    static std::string detailedPeriodAsString(const std::string& json);
    static std::string formattedFrequency(double megahertz);

    NSDictionary* theWaypoint() const noexcept { return theWaypoint_.get(); }
    NSArray* theZones() const noexcept { return theZones_.get(); }
    NSArray* theNotams() const noexcept { return theNotams_.get(); }
    NSArray* frequencies() const noexcept { return frequencies_.get(); }
    NSArray* runways() const noexcept { return runways_.get(); }
    const std::vector<std::string>& documents() const noexcept { return documents_; }
    const std::vector<Ref<CalibratedChart>>& appcharts() const noexcept { return appcharts_; }
    const std::vector<Ref<CalibratedChart>>& appchartsIac() const noexcept { return appchartsIac_; }
    WaypointOverlayOwner* owner() const noexcept { return owner_; }
    void setOwner(WaypointOverlayOwner* owner) noexcept { owner_ = owner; }
    int editMode() const noexcept { return editMode_; }
    void setEditMode(int code) noexcept { editMode_ = code; }
    const std::string& sunriseSunset() const noexcept { return sunriseSunset_; }
    UITableView* overlayTableview() const noexcept { return overlayTableview_.get(); }

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

private:
    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    bool listPicked() const noexcept { return theZones_ || theNotams_; }
    void act(int code, NSObject* sender);
    void fillSummary();
    Ref<UITableViewCell> summaryCell();
    Ref<UITableViewCell> taggedCell(const std::string& identifier, const std::vector<CGRect>& labels);

    const AppContext& context_;
    DispatchQueue* twilightQueue_;
    Ref<UITableView> overlayTableview_;
    Ref<UITableViewCell> summaryCell_;
    Ref<UILabel> wpIdent_, wpName_, wpLocation_, srssLabel_;
    Ref<UIImageView> wpImage_;
    Ref<NSMutableDictionary> theWaypoint_;
    Ref<NSArray> theZones_, theNotams_, frequencies_, runways_;
    std::vector<std::string> documents_;
    std::vector<Ref<CalibratedChart>> appcharts_, appchartsIac_;
    WaypointOverlayOwner* owner_ = nullptr;
    int editMode_ = 0;
    std::string sunriseSunset_;
    // Counts the picks: a twilight computed for an earlier one is dropped.
    std::uint64_t pick_ = 0;
};
