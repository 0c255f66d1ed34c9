#pragma once

#include <string>

#include "platform/foundation/Ref.h"

class UIImage;
class UIView;

// How a person sees a screen here: a view or window, laid out and rendered
// with its subviews into a picture of its bounds.
class UIViewSnapshot {
public:
    // `scale` pixels per point; 0 takes the screen's. Nil for an empty view.
    static Ref<UIImage> imageOfView(UIView* view, double scale = 0);
    // Writes the picture as a PNG file; false when the view is empty or the file cannot be written.
    [[nodiscard]] static bool writePNG(UIView* view, const std::string& path, double scale = 0);
};
