#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// The device the application runs on.
class UIDevice : public NSObject {
public:
    static UIDevice* currentDevice();

    // The name its owner gave it: the machine's host name.
    Ref<NSString> name() const;

private:
    UIDevice() = default;
};
