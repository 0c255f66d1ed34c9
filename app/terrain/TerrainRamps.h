#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The two one-texel-high colour ramps the 3D view draws terrain with: the
// height colours (texel i for 20 i - 500 metres) and the terrain-awareness
// colours (transparent yellow, half yellow, half red, half red).
class TerrainRamps {
public:
    static constexpr int kHeightTexels = 512;

    // The height ramp's colour of h metres, channels truncated.
    static std::array<uint8_t, 3> heightColour(double metres);
    // RGB rows of the height ramp; RGBA rows of the awareness ramp.
    static std::vector<uint8_t> heightTexels();
    static std::vector<uint8_t> awarenessTexels();
    // Builds a ramp into *name when it is 0 (the GL context current).
    static void BuildTexZ(unsigned* name);
    static void BuildTexElv(unsigned* name);
};
