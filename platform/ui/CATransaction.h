#pragma once

#include <functional>

// Groups of layer changes. Changes show at once here (there are no implicit
// animations), so a transaction only keeps its settings while it is open (a
// nested one starts with those of the one around it) and runs its completion
// block when it commits. Main thread only.
class CATransaction {
public:
    static void begin();
    // Ends the innermost transaction and runs its completion block.
    static void commit();
    // Changes are always shown at once: nothing to wait for.
    static void flush() {}
    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration();
    static void setAnimationDuration(double duration);
    static void setCompletionBlock(std::function<void()> block);
};
