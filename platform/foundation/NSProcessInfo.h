#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// Facts about the running process and its system.
class NSProcessInfo : public NSObject {
public:
    static NSProcessInfo* processInfo();

    // The system's name and release as the kernel reports them ("Linux
    // 6.1.0-18-amd64").
    Ref<NSString> operatingSystemVersionString() const;

private:
    NSProcessInfo() = default;
};
