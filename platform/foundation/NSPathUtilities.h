#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// The standard folders of the simulated device (see DeviceHome).
enum NSSearchPathDirectory : unsigned long {
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
};

enum NSSearchPathDomainMask : unsigned long {
    NSUserDomainMask = 1,
};

Ref<NSString> NSHomeDirectory();
// The home's "tmp/", with its trailing "/".
Ref<NSString> NSTemporaryDirectory();
// The folder of that kind in the user domain, as the one path of an array
// (empty for any other domain). The home never holds a "~", so the tilde
// flag changes nothing.
Ref<NSArray> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                                 bool expandTilde);
