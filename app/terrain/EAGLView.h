#pragma once

#include "platform/ui/UIView.h"

// The view the 3D display renders into. The main screen sizes it and puts it
// into its 2D elevation-image mode, in which it serves the 2D map's terrain
// image; the 3D renderer draws into it.
class EAGLView : public UIView {
public:
    explicit EAGLView(CGRect frame = CGRectZero) : UIView(frame) {}

    // Keeps the origin and takes the size; the next frame is made at that size.
    void updateSize(double width, double height);
    // The 2D elevation-image mode: the terrain image of the 2D map.
    void Set2DQvkElv() noexcept { elevationImageMode_ = true; }
    bool isInElevationImageMode() const noexcept { return elevationImageMode_; }

private:
    bool elevationImageMode_ = false;
};
