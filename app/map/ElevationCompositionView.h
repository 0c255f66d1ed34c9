#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIView.h"

// The vertical profile under the map: the leg it shows (two waypoint
// records, either none), its title and the edit flag, kept for the drawing.
// The profile's drawing (terrain along the leg, the aircraft's side view) is
// a subclass's; this view draws nothing. Main thread only.
class ElevationCompositionView : public UIView {
public:
    static constexpr double kWidth = 320, kPhoneHeight = 60, kTabletHeight = 120;

    // The profile the map shows: the one set, else one of this class made
    // on first use at the device's size.
    static ElevationCompositionView* sharedView();
    // A profile that draws replaces the shared one (nil: back to a new plain one).
    static void setSharedView(Ref<ElevationCompositionView> view);
    // Whether the shared profile is on screen (has a parent view).
    static bool isDisplayed();

    // kWidth × kTabletHeight on a tablet, kWidth × kPhoneHeight otherwise.
    ElevationCompositionView();

    // The leg: from wp1 to wp2; none for either leaves the profile without a leg.
    virtual void setWp1(Ref<NSDictionary> waypoint) { wp1_ = std::move(waypoint); }
    virtual void setWp2(Ref<NSDictionary> waypoint) { wp2_ = std::move(waypoint); }
    NSDictionary* wp1() const noexcept { return wp1_.get(); }
    NSDictionary* wp2() const noexcept { return wp2_.get(); }
    virtual void setTitle(Ref<NSString> title) { title_ = std::move(title); }
    NSString* title() const noexcept { return title_.get(); }
    virtual void setEditMode(bool edit) { editMode_ = edit; }
    bool editMode() const noexcept { return editMode_; }

    // The heights along the leg read again; the profile drawn again; the
    // aircraft's picture read again. A subclass that draws does them.
    virtual void recacheValues() {}
    virtual void refreshView(NSObject*) {}
    virtual void loadPlaneImage() {}

private:
    Ref<NSDictionary> wp1_, wp2_;
    Ref<NSString> title_;
    bool editMode_ = false;
};
