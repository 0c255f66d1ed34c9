#include "app/sensors/ReplayToolbar.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

namespace {

constexpr double kWidth = 320, kHeight = 44;

}  // namespace

ReplayToolbar* ReplayToolbar::sharedToolbar()
{
    static ReplayToolbar* const shared = [] {
        auto* toolbar = new ReplayToolbar(InputAdapterFlightReplay::sharedAdapter());
        toolbar->retain();
        return toolbar;
    }();
    return shared;
}

ReplayToolbar::ReplayToolbar(Ref<InputAdapterFlightReplay> player) : player_(std::move(player)) {}

ReplayToolbar::~ReplayToolbar()
{
    stopRefreshTimer();
}

void ReplayToolbar::loadView()
{
    Ref<UIView> bar = makeRef<UIView>(CGRect{{0, 0}, {kWidth, kHeight}});
    bar->setBackgroundColor(UIColor::colorWithWhite(0.12, 0.85));

    playButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    playButton_->setFrame({{4, 4}, {36, 36}});
    playButton_->setImage(UIImage::imageNamed("play.png"), UIControlStateNormal);
    playButton_->addTarget(this, [this](UIControl*) { tooglePlay(); }, UIControlEventTouchUpInside);

    timeLabel_ = makeRef<UILabel>(CGRect{{42, 0}, {46, kHeight}});
    timeLabel_->setTextColor(UIColor::whiteColor());
    timeLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    timeLabel_->setText(NSString::stringWithUTF8String("0:00"));

    progressBar_ = makeRef<UISlider>(CGRect{{90, 12}, {94, 20}});
    progressBar_->setMinimumValue(0);
    progressBar_->setMaximumValue(1);
    // Seeks once the finger lifts, not at every move.
    progressBar_->setContinuous(false);
    progressBar_->addTarget(this, [this](UIControl* slider) { seekToPosition(static_cast<UISlider*>(slider)); },
                            UIControlEventValueChanged);

    control_ = makeRef<UISegmentedControl>(std::vector<std::string> {"1x", "2x", "4x", "8x"});
    control_->setFrame({{192, 8}, {92, 28}});
    control_->setSelectedSegmentIndex(0);
    control_->addTarget(this, [this](UIControl* c) { changeSpeed(static_cast<UISegmentedControl*>(c)); },
                        UIControlEventValueChanged);

    closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    closeButton_->setFrame({{288, 6}, {30, 32}});
    closeButton_->setTitle(NSString::stringWithUTF8String("X"), UIControlStateNormal);
    closeButton_->addTarget(this, [this](UIControl*) { closePlayer(); }, UIControlEventTouchUpInside);

    for (const Ref<UIView>& control : {Ref<UIView>(playButton_), Ref<UIView>(timeLabel_), Ref<UIView>(progressBar_),
                                       Ref<UIView>(control_), Ref<UIView>(closeButton_)})
        bar->addSubview(control);
    setView(bar);
}

bool ReplayToolbar::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait;
}

void ReplayToolbar::changeSpeed(UISegmentedControl* control)
{
    const int segment = static_cast<int>(control->selectedSegmentIndex());
    player_->setFlightReplaySpeedFactor(static_cast<float>(std::ldexp(1.0, segment)));
}

void ReplayToolbar::tooglePlay()
{
    if (player_->isPlaying()) {
        player_->pause();
    } else {
        player_->start();
        startRefreshTimer();
    }
    refresh();
}

void ReplayToolbar::seekToPosition(UISlider* slider)
{
    player_->seekToPosition(slider->value());
    startRefreshTimer();
    refresh();
}

void ReplayToolbar::closePlayer()
{
    stopRefreshTimer();
    player_->stopReplay();
    // The map, above this layer, takes the bar and the drawn path off itself.
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(kReplayDidCloseNotification), nullptr, nullptr);
}

bool ReplayToolbar::isActive() const
{
    return player_->status() == InputAdapterAbstract::kStatusConnected;
}

void ReplayToolbar::refresh()
{
    view();
    const int elapsed = static_cast<int>(player_->elapsedTime());
    char text[32];
    std::snprintf(text, sizeof text, "%i:%02i", elapsed / 60, elapsed % 60);
    timeLabel_->setText(NSString::stringWithUTF8String(text));
    if (!progressBar_->isTracking())
        progressBar_->setValue(static_cast<float>(player_->progression()));
    if (player_->isPlaying()) {
        playButton_->setImage(UIImage::imageNamed("pause.png"), UIControlStateNormal);
        startRefreshTimer();
    } else {
        playButton_->setImage(UIImage::imageNamed("play.png"), UIControlStateNormal);
        stopRefreshTimer();
    }
}

void ReplayToolbar::startRefreshTimer()
{
    if (isRefreshing())
        return;
    refreshInterfaceTimer_ = NSTimer::timerWithTimeInterval(kRefreshInterval, true, [this](NSTimer*) { refresh(); });
    NSRunLoop::mainRunLoop()->addTimer(refreshInterfaceTimer_);
}

void ReplayToolbar::stopRefreshTimer()
{
    if (refreshInterfaceTimer_) {
        refreshInterfaceTimer_->invalidate();
        refreshInterfaceTimer_.reset();
    }
}
