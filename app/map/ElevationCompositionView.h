#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIView.h"

struct AppContext;
class BaseArray;
class ElevationComposer;
class ElevationSampler;

// The vertical profile under the map: the leg it shows (two waypoint
// records, either none), its title and the edit flag. Made on a context it
// draws: in normal use the terrain ahead of the aircraft along its course
// (position, course and altitude from the context's sensors) for a distance
// the user sets by pinching, while the map edits the route the leg being
// edited; the route profile composer draws, this view shows its picture.
// Made without one it keeps the leg and draws nothing. Main thread only.
class ElevationCompositionView : public UIView {
public:
    static constexpr double kWidth = 320, kPhoneHeight = 60, kTabletHeight = 120;
    // Nautical miles ahead: at creation, and the pinch's limits.
    static constexpr float kInitialScale = 9.0f, kSmallestScale = 9.0f, kLargestScale = 50.0f;
    // Seconds between two live refreshes.
    static constexpr double kRefreshInterval = 10;
    // distanceInNM once a leg was handed to the composer in edit mode.
    static constexpr double kLegHandedOver = 9.0;

    // The profile the map shows: the one set, else one of this class made
    // on first use at the device's size.
    static ElevationCompositionView* sharedView();
    // A profile that draws replaces the shared one (nil: back to a new plain one).
    static void setSharedView(Ref<ElevationCompositionView> view);
    // Whether the shared profile is on screen (has a parent view).
    static bool isDisplayed();

    // kWidth × kTabletHeight on a tablet, kWidth × kPhoneHeight otherwise.
    ElevationCompositionView();
    // The drawing profile at the same size, its heights from the sampler
    // (the shared one when null); refreshes itself every kRefreshInterval.
    explicit ElevationCompositionView(const AppContext& context, ElevationSampler* sampler = nullptr);
    ~ElevationCompositionView() override;

    // The leg: from wp1 to wp2; none for either leaves the profile without a leg.
    virtual void setWp1(Ref<NSDictionary> waypoint) { wp1_ = std::move(waypoint); }
    virtual void setWp2(Ref<NSDictionary> waypoint) { wp2_ = std::move(waypoint); }
    NSDictionary* wp1() const noexcept { return wp1_.get(); }
    NSDictionary* wp2() const noexcept { return wp2_.get(); }
    virtual void setTitle(Ref<NSString> title) { title_ = std::move(title); }
    NSString* title() const noexcept { return title_.get(); }
    virtual void setEditMode(bool edit) { editMode_ = edit; }
    bool editMode() const noexcept { return editMode_; }

    // The leg wp1 to wp2 handed to the composer; the profile computed again
    // (off screen: nothing); the aircraft's side view read again.
    virtual void recacheValues();
    virtual void refreshView(NSObject*);
    virtual void loadPlaneImage();
    // The segment between the two points handed to the composer as a route.
    void displayValuesWithLon(double longitude1, double latitude1, double longitude2, double latitude2);

    void drawRect(CGRect rect) override;
    // Two fingers pinch the distance ahead: spreading them shortens it.
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

    // Null for a profile that does not draw.
    ElevationComposer* composer() const noexcept { return composer_; }
    float scaleValue() const noexcept { return scaleValue_; }
    double distanceInNM() const noexcept { return distanceInNM_; }
    // The timer of the live refreshes; null for a profile that does not draw.
    NSTimer* refreshTimer() const noexcept { return refreshTimer_.get(); }

private:
    static double fingerDistance(const UITouchSet& touches, const UIView* view);
    void handRoute(BaseArray* waypoints);

    Ref<NSDictionary> wp1_, wp2_;
    Ref<NSString> title_;
    bool editMode_ = false;
    const AppContext* context_ = nullptr;
    ElevationComposer* composer_ = nullptr;
    Ref<NSTimer> refreshTimer_;
    double distanceInNM_ = 0;
    float scaleValue_ = kInitialScale;
    float originalScale_ = 0, originalTouchDistance_ = 0;
};
