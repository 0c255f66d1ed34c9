#pragma once

// Single-precision degrees to radians, as the instrument views turn their
// needles.
constexpr float degreesToRadians(float degrees)
{
    return degrees * 3.14159265358979323846f / 180.0f;
}
