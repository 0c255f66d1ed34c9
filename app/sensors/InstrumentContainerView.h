#pragma once

#include "platform/ui/UIView.h"

// Marks a view that holds instruments: the tablet's main screen removes every
// view of this class when it rebuilds its layout. No behaviour of its own.
class InstrumentContainerView : public UIView {
public:
    using UIView::UIView;
};
