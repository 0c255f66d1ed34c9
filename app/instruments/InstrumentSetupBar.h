#pragma once

#include <string>

#include "platform/foundation/Ref.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

class AbstractInstrumentView;

// The setup bar under an instrument, built in code for each setup layout
// the instruments name ("InstrumentSetupView", "VORSetupView",
// "VORSetupView-ipad", "CompassSetupView", "AltimeterSetupView",
// "SpeedMeterSetupView", "VariometerSetupView"). Each layout has the labels
// its instrument fills; the others stay null. Layouts that follow a
// waypoint have a button that sends selectPOI to the owner.
class InstrumentSetupBar : public UIView {
public:
    InstrumentSetupBar(const std::string& layout, AbstractInstrumentView* owner);

    const std::string& layout() const noexcept { return layout_; }
    UILabel* poiName() const noexcept { return poiName_.get(); }
    UILabel* poiFullName() const noexcept { return poiFullName_.get(); }
    UILabel* poiDistance() const noexcept { return poiDistance_.get(); }
    UILabel* speedLabel() const noexcept { return speedLabel_.get(); }
    UILabel* trackModeLabel() const noexcept { return trackModeLabel_.get(); }
    UILabel* trackLabel() const noexcept { return trackLabel_.get(); }
    UILabel* accuracyLabel() const noexcept { return accuracyLabel_.get(); }
    UIImageView* gpsAccuracySymbol() const noexcept { return gpsAccuracySymbol_.get(); }
    UIButton* selectButton() const noexcept { return selectButton_.get(); }

    // A label's text; nothing for a layout without that label.
    static void setText(UILabel* label, const std::string& text);
    static std::string text(const UILabel* label);

    void layoutSubviews() override;

private:
    Ref<UILabel> makeLabel(double size, bool bold, NSTextAlignment alignment);

    std::string layout_;
    Ref<UILabel> poiName_, poiFullName_, poiDistance_, speedLabel_, trackModeLabel_, trackLabel_, accuracyLabel_;
    Ref<UIImageView> gpsAccuracySymbol_;
    Ref<UIButton> selectButton_;
};
