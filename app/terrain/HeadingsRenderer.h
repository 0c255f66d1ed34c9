#pragma once

#include <cstdint>

// What the heading ruler over the 3D view asks of the 3D renderer: where the
// current camera shows each of a set of headings. The 3D view's renderer
// implements it.
class HeadingsRenderer {
public:
    virtual ~HeadingsRenderer() = default;
    // For each of the `numHeadings` headings (degrees), its horizontal place
    // on the view as a fraction of the view's width (`positions`) and whether
    // it is in view (`bpositions`, 0 or 1); false when the camera could place
    // none.
    virtual bool updateHeadings(int numHeadings, const float* headings, float* positions, uint8_t* bpositions) = 0;
};
