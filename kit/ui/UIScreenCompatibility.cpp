#include "kit/ui/UIScreenCompatibility.h"

#include "platform/ui/UIScreen.h"

// Read at each call rather than cached: the simulated device is fixed for a
// run, so the answer is the same, and tests may choose another screen.
float UIScreenCompatibility::realScale()
{
    UIScreen* screen = UIScreen::mainScreen();
    return screen->respondsToScale() ? static_cast<float>(screen->scale()) : 1.0f;
}
