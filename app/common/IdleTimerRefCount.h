// IdleTimerRefCount: keeps the screen awake by counting keep-awake requests;
// the last one released lets the device sleep again only once sleeping is
// allowed. Main thread.
#pragma once

#include <cstdint>

class IdleTimerRefCount {
public:
    // NO also disables the idle timer at once.
    static void setAllowSleep(bool allow);
    static void addCoffeine();
    static void addPills();

    static std::int32_t count() noexcept;
    static bool allowsSleep() noexcept;
    // Back to no request and sleep not allowed (tests).
    static void reset() noexcept;
};
