// The settings of a pilot who accepted the disclaimer and turned the
// other-products screen off long ago, as in the demo: nothing covers the main
// screen when the program starts (header only).
#pragma once

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"

// Into the current home's settings, written out; false when they could not be.
[[nodiscard]] inline bool settleStartScreens()
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithBool(true), nsString("disableDisclaimer"));
    defaults->setObject(NSNumber::numberWithBool(false), nsString("showAdvertAgain"));
    return defaults->synchronize();
}
