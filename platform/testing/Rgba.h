// One pixel of a test picture, as the tests compare it (header only).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ostream>

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgba& p)
    {
        return out << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    }
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kOpaqueRed{255, 0, 0, 255};
constexpr Rgba kOpaqueBlue{0, 0, 255, 255};

// Every channel within `tolerance` steps: drawing rounds and blends.
inline bool nearly(Rgba p, Rgba q, int tolerance = 2)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance &&
           std::abs(p.a - q.a) <= tolerance;
}
