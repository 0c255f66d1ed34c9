#include "app/map/ElevationCompositionView.h"

#include "platform/ui/UIDevice.h"

namespace {

Ref<ElevationCompositionView>& shared()
{
    static Ref<ElevationCompositionView>* const view = new Ref<ElevationCompositionView>();
    return *view;
}

double heightForDevice()
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? ElevationCompositionView::kTabletHeight
               : ElevationCompositionView::kPhoneHeight;
}

}  // namespace

ElevationCompositionView::ElevationCompositionView() : UIView(CGRectMake(0, 0, kWidth, heightForDevice())) {}

ElevationCompositionView* ElevationCompositionView::sharedView()
{
    if (!shared())
        shared() = makeRef<ElevationCompositionView>();
    return shared().get();
}

void ElevationCompositionView::setSharedView(Ref<ElevationCompositionView> view) { shared() = std::move(view); }

bool ElevationCompositionView::isDisplayed() { return shared() && shared()->superview(); }
