#include "app/map/GPSView.h"

GPSView* GPSView::sharedView()
{
    // One view for the life of the application.
    static GPSView* const shared = [] {
        auto* view = new GPSView();
        view->retain();
        return view;
    }();
    return shared;
}

GPSView::GPSView() : playerButton_(UIButton::buttonWithType(UIButtonTypeCustom))
{
    playerButton_->setHidden(true);
    addSubview(playerButton_);
}

void GPSView::setReplayToolbar(Ref<UIView> toolbar)
{
    if (replayToolbar_)
        replayToolbar_->removeFromSuperview();
    replayToolbar_ = std::move(toolbar);
    if (replayToolbar_)
        addSubview(replayToolbar_);
}

void GPSView::hideReplayToolbar()
{
    if (replayToolbar_) {
        replayToolbar_->removeFromSuperview();
        replayToolbar_.reset();
    }
    playerButton_->setHidden(true);
}

void GPSView::updatePlayerButton(bool restart)
{
    playerButton_->setHidden(!replayToolbar_);
    if (restart)
        ++flightPathTimeStamp_;
}

void GPSView::addFlightPathPoint(PathPoint point)
{
    flightPath_.push_back(point);
}

void GPSView::clearFlightPath()
{
    flightPath_.clear();
}

void GPSView::updatePlaneWidget()
{
    planeSymbolSet_ = BitmapSet::sharedSet();
    setNeedsDisplay();
}
