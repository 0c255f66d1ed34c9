#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Reads keyed archives (the layout NSKeyedArchiver writes, as other devices
// write it too) and accepts only plain values: dictionaries, arrays, strings,
// data, numbers and dates. An archive naming any other class, a reference
// out of range, a cycle or a broken layout gives nil and an error that says
// which; nothing of another class is ever made.
class NSKeyedUnarchiver {
public:
    static Ref<NSObject> unarchivedPlainObjectWithData(const NSData* data, Ref<NSError>* error);
};
