#include "kit/ui/UIScreenCompatibility.h"

#include "platform/ui/UIScreen.h"

float UIScreenCompatibility::realScale()
{
    static const float scale = [] {
        UIScreen* screen = UIScreen::mainScreen();
        return screen->respondsToScale() ? static_cast<float>(screen->scale()) : 1.0f;
    }();
    return scale;
}
