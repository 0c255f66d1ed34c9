/*
 * Declares Badge as a direct subclass of UIView, adding no members.
 */
#pragma once
#include "platform/ui/UIView.h"
class Badge : public UIView {
};
