#pragma once

#include "app/sensors/InputAdapterFlightReplay.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UIViewController.h"

// The bar shown over the map while a recorded flight plays back: play and
// pause, the elapsed time, a position slider, a speed selector (1×, 2×, 4×,
// 8×) and a close button. While the replay plays, a 0.1 s timer keeps the
// bar up to date; it stops once the replay pauses or ends. Main thread only.
class ReplayToolbar : public UIViewController {
public:
    static constexpr double kRefreshInterval = 0.1;
    // Posted on the platform centre when the replay ends through the bar.
    static constexpr const char* kReplayDidCloseNotification = InputAdapterFlightReplay::kReplayDidCloseNotification;

    // The one toolbar of the application, over the shared replay.
    static ReplayToolbar* sharedToolbar();

    explicit ReplayToolbar(Ref<InputAdapterFlightReplay> player);
    ~ReplayToolbar() override;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    // Speed factor 2 to the power of the selected segment.
    void changeSpeed(UISegmentedControl* control);
    // Pauses a playing replay, otherwise plays it.
    void tooglePlay();
    // Seeks to the slider's value.
    void seekToPosition(UISlider* slider);
    // Ends the replay and posts kReplayDidCloseNotification, on which the map
    // takes the bar and the drawn flight path off.
    void closePlayer();
    // The time label, the slider and the play button from the replay.
    void refresh();
    // The replay is connected.
    bool isActive() const;

    InputAdapterFlightReplay* player() const noexcept { return player_.get(); }
    UIButton* playButton() { return view() ? playButton_.get() : nullptr; }
    UILabel* timeLabel() { return view() ? timeLabel_.get() : nullptr; }
    UISegmentedControl* control() { return view() ? control_.get() : nullptr; }
    UISlider* progressBar() { return view() ? progressBar_.get() : nullptr; }
    UIButton* closeButton() { return view() ? closeButton_.get() : nullptr; }
    bool isRefreshing() const { return refreshInterfaceTimer_ && refreshInterfaceTimer_->isValid(); }

private:
    void startRefreshTimer();
    void stopRefreshTimer();

    Ref<InputAdapterFlightReplay> player_;
    Ref<UIButton> playButton_, closeButton_;
    Ref<UILabel> timeLabel_;
    Ref<UISegmentedControl> control_;
    Ref<UISlider> progressBar_;
    Ref<NSTimer> refreshInterfaceTimer_;
};
