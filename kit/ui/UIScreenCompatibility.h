#pragma once

// What the screens ask of the main screen on every system version.
class UIScreenCompatibility {
public:
    // The screen's scale where the system answers it, else 1.
    static float realScale();
};
