#pragma once

#include "app/instruments/CircularInstrumentView.h"

// A radio-compass presentation driven by the GPS: a needle at the selected
// waypoint relative to the track, over a card turned by hand. True north.
class ADFView : public CircularInstrumentView {
public:
    static ADFView* primaryADF();
    // Tied to the given sensors manager, or the shared one when none is given.
    explicit ADFView(CGRect frame, SensorsManager* sensors);
    ~ADFView() override;

    std::string instrumentSetupNib() const override;
    bool showsMessageLabel() const override { return true; }

    void setupLayers() override;
    void updateDisplay(NSNotification* notification) override;
    void updateLayers() override;
    void cleanLayers() override;
    void setManualMode(bool manual) override;

    PLDLayer* ringLayer() const noexcept { return ringLayer_.get(); }
    PLDLayer* needleLayer() const noexcept { return needleLayer_.get(); }
    PLDLayer* navLayer() const noexcept { return navLayer_.get(); }

private:
    Ref<PLDLayer> ringLayer_, navLayer_, needleLayer_, lubberLineLayer_;
    Ref<UIImage> invalidNavImage_;
};
