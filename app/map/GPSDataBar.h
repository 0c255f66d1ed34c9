#pragma once

#include <string>

#include "platform/foundation/Ref.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

// The map's data bar: ground or air speed, course, GPS accuracy, altitude and
// height above ground, and the target leg's distance, bearing and times.
// While the position is not the aircraft's own (a flight simulator or a
// replay gives it), a band along the bar's top edge names its source.
// Built in code for the two layouts the big instrument screen loads:
// "GPSDataBar" (phone, 320 x 48) and "GPSDataBar_ipad" (tablet, 768 x 55).
class GPSDataBar : public UIView {
public:
    static constexpr char kPhoneLayout[] = "GPSDataBar";
    static constexpr char kTabletLayout[] = "GPSDataBar_ipad";

    // The bar of a layout; nil for a name that is neither.
    static Ref<GPSDataBar> barForLayout(const std::string& layout);

    const std::string& layout() const noexcept { return layout_; }
    UILabel* speedLabel() const noexcept { return speedLabel_.get(); }
    UILabel* speed() const noexcept { return speed_.get(); }
    UILabel* trackModeLabel() const noexcept { return trackModeLabel_.get(); }
    UILabel* course() const noexcept { return course_.get(); }
    UILabel* accuracy() const noexcept { return accuracy_.get(); }
    UIImageView* accuracySymbol() const noexcept { return accuracySymbol_.get(); }
    UILabel* altField() const noexcept { return altField_.get(); }
    UILabel* altGNDField() const noexcept { return altGNDField_.get(); }
    UILabel* distanceLabel() const noexcept { return distanceLabel_.get(); }
    UILabel* bearingLabel() const noexcept { return bearingLabel_.get(); }
    UILabel* eetLabel() const noexcept { return eetLabel_.get(); }
    UILabel* etaLabel() const noexcept { return etaLabel_.get(); }
    UILabel* toWpField() const noexcept { return toWpField_.get(); }
    UIImageView* legTypeImage() const noexcept { return legTypeImage_.get(); }
    // The navigation info panel: the target leg's name, distance, bearing and
    // times, the bar's right-hand part, put in the bar only while there is a
    // target (the map view adds and removes it).
    UIView* eetView() const noexcept { return eetView_.get(); }
    // The band naming a simulated or replayed source; hidden for a real one.
    UILabel* sourceField() const noexcept { return sourceField_.get(); }
    // Shows the band with the source's name, or hides it for an empty one.
    void setSimulatedSource(const std::string& name);

    void layoutSubviews() override;

private:
    GPSDataBar(const std::string& layout, CGRect frame);
    Ref<UILabel> makeLabel(double size, bool bold, UIView* parent);

    std::string layout_;
    Ref<UILabel> speedLabel_, speed_, trackModeLabel_, course_, accuracy_, altField_, altGNDField_;
    Ref<UILabel> distanceLabel_, bearingLabel_, eetLabel_, etaLabel_, toWpField_, sourceField_;
    Ref<UIImageView> accuracySymbol_, legTypeImage_;
    Ref<UIView> eetView_;
};
