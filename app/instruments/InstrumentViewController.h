#pragma once

#include <string>

#include "app/instruments/AbstractInstrumentView.h"
#include "platform/ui/UIViewController.h"

// The screen that hosts one instrument: the instrument in the main area, its
// setup bar (and on a phone the shared slip ball) in the secondary area; it
// subscribes the instrument to the sensor notifications while shown, and
// keeps the instrument's settings in the user defaults under its identifier.
class InstrumentViewController : public UIViewController {
public:
    // The layout of "InstrumentView-iPad" on a tablet, else "InstrumentView".
    static Ref<InstrumentViewController> tempController();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    void setInstrument(Ref<AbstractInstrumentView> instrument);
    AbstractInstrumentView* theInstrument() const noexcept { return theInstrument_.get(); }
    UIView* mainInstrumentView() const noexcept { return mainInstrumentView_.get(); }
    UIView* secondaryInstrumentsView() const noexcept { return secondaryInstrumentsView_.get(); }
    bool displayed() const noexcept { return displayed_; }

    const std::string& identifier() const noexcept { return identifier_; }
    void setIdentifier(const std::string& identifier);
    void save();
    void restore();

    bool refreshInBackground() const noexcept { return refreshedInBackground_; }
    bool refreshedInBackground() const noexcept { return refreshedInBackground_; }
    void setRefreshedInBackground(bool refreshed) noexcept { refreshedInBackground_ = refreshed; }
    void setMiniview() {}
    void didReceiveMemoryWarning() override {}

protected:
    InstrumentViewController() = default;
    bool isTablet() const;

private:
    void observe();
    void stopObserving();

    Ref<UIView> mainInstrumentView_, secondaryInstrumentsView_;
    Ref<AbstractInstrumentView> theInstrument_;
    bool displayed_ = false;
    bool refreshedInBackground_ = false;
    bool instrumentRegistered_ = false;
    std::string identifier_;
};
