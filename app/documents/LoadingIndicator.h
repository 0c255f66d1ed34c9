// LoadingIndicator: the large white spinner both web viewers lay over their
// view while a page loads: made, centred and started when loading starts,
// stopped and taken away when it ends or fails.
#pragma once

#include "platform/ui/UIActivityIndicatorView.h"

class LoadingIndicator {
public:
    // Nothing when one is already shown.
    static void show(Ref<UIActivityIndicatorView>& indicator, UIView* view);
    static void hide(Ref<UIActivityIndicatorView>& indicator);
};
