#pragma once

#include <cstdint>

// The sky around the camera as constant data: 74 rings of 41 unit directions
// from straight down to straight up, each with a colour of the day and of the
// dawn palette (x, y, z, r, g, b per vertex), and the triangles between rings.
class SkyDome
{
public:
    static constexpr int kRings = 74;
    static constexpr int kColumns = 41;  // the last repeats the first
    static constexpr int kVertexCount = kRings * kColumns;
    static constexpr int kTriangleCount = (kRings - 1) * (kColumns - 1) * 2;

    static const float* DayVertices();
    static const float* DawnVertices();
    static const uint16_t* Triangles();
    // The angle of a ring from straight down, degrees.
    static double RingAngle(int ring);
};
