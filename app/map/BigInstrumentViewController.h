#pragma once

#include "app/instruments/InstrumentViewController.h"
#include "app/map/GPSDataBar.h"
#include "platform/ui/UIToolbar.h"

// Hosts an instrument, the map, on the whole screen with its data bar along
// the bottom, and can lay another view (the terrain profile) along the
// bottom, the bar then standing on it.
class BigInstrumentViewController : public InstrumentViewController {
public:
    // The layout of "BigInstrumentView-iPad" on a tablet, else "BigInstrumentView".
    static Ref<BigInstrumentViewController> tempController();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;

    // The base's hosting, then the map's buttons and its data bar
    // ("GPSDataBar_ipad" on a tablet, "GPSDataBar" on a phone), whose labels
    // the map fills.
    void setInstrument(Ref<AbstractInstrumentView> instrument);
    // Lays the view along the bottom edge, the main area above it with a
    // gap of one point; nil gives the main area the whole screen again.
    void displayViewBelow(UIView* below);

    UIToolbar* mainToolbar() const noexcept { return mainToolbar_.get(); }
    GPSDataBar* dataBar() const noexcept { return dataBar_.get(); }

private:
    BigInstrumentViewController() = default;
    void placeDataBar();

    Ref<UIToolbar> mainToolbar_;
    Ref<GPSDataBar> dataBar_;
    Ref<UIView> viewBelow_;
};
