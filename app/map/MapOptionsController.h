// MapOptionsController: the root of the map options, opened from the
// tablet's map button. It holds the night-brightness slider ("brightness",
// applied to the whole screen at once) and leads to the waypoint options.
// Main thread only.
#pragma once

#include "platform/ui/UITableViewController.h"

class UINavigationController;
class UISlider;

class MapOptionsController : public UITableViewController {
public:
    static constexpr char kBrightnessKey[] = "brightness";
    // Below this a screen dimmed by an overlay would be all but black.
    static constexpr float kMinimumOverlayBrightness = 0.1f;

    // A new screen titled "kMapOptions" at the root of a new navigation controller with a black bar.
    static Ref<UINavigationController> tempController();

    MapOptionsController();
    UISlider* brightnessSlider() const noexcept { return brightnessSlider_.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView* table, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* table, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;

private:
    void brightnessChanged();

    Ref<UITableViewCell> brightnessCell_;
    Ref<UISlider> brightnessSlider_;
};
