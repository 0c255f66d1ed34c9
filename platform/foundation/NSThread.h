#pragma once

class NSThread {
public:
    // True on the process's initial thread: the one that runs main() and the
    // static initialisers, and whose run loop is the main run loop.
    static bool isMainThread() noexcept;
};
