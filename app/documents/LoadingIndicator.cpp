#include "app/documents/LoadingIndicator.h"

void LoadingIndicator::show(Ref<UIActivityIndicatorView>& indicator, UIView* view)
{
    if (indicator || !view)
        return;
    indicator = makeRef<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    const CGRect b = view->bounds();
    indicator->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
    view->addSubview(indicator);
    indicator->startAnimating();
}

void LoadingIndicator::hide(Ref<UIActivityIndicatorView>& indicator)
{
    if (!indicator)
        return;
    indicator->stopAnimating();
    indicator->removeFromSuperview();
    indicator.reset();
}
