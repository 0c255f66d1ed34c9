#pragma once

#include "platform/foundation/NSObject.h"

// The create/retain/release rule of the drawing types: a Create call hands the
// caller one reference, which its Release gives back; both accept null.
template <class T>
T* cgCreated(T* object)
{
    object->retain();
    return object;
}

template <class T>
T* cgRetain(T* object)
{
    if (object)
        object->retain();
    return object;
}

inline void cgRelease(const NSObject* object)
{
    if (object)
        object->release();
}
