/*
 * Declares MapView as a direct UIView subclass that other views can extend.
 */
#pragma once
#include "platform/ui/UIView.h"
class MapView : public UIView {
};
