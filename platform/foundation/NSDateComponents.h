#pragma once

#include "platform/foundation/NSObject.h"

// The calendar fields of a moment, as a calendar gives them or takes them back.
// A field the caller did not ask for keeps NSDateComponentUndefined.
inline constexpr long NSDateComponentUndefined = 0x7fffffffffffffffL;

class NSDateComponents : public NSObject {
public:
    long year = NSDateComponentUndefined;
    long month = NSDateComponentUndefined;
    long day = NSDateComponentUndefined;
    long hour = NSDateComponentUndefined;
    long minute = NSDateComponentUndefined;
    long second = NSDateComponentUndefined;
    long weekday = NSDateComponentUndefined;  // 1 Sunday to 7 Saturday
};
