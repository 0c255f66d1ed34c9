#pragma once

#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseImage.h"

class BaseString;

// A count badge: the text in white on a rounded, white-edged fill (opaque red
// when no colour is given), optionally with a grey shadow. Finished at
// construction; empty when the text gives no size.
class BadgeImage : public BaseImage {
public:
    BadgeImage(BaseString* text, double fontSize, BaseColor* fillColor, bool shadow);
};
