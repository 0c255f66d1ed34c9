/*
 * Turns a table of height stops into the texels of two colour ramps and uploads each as a
 * one-texel-high mipmapped texture. The BuildTex methods work out the texels and pass them to
 * build(), which writes the caller's name only when it is 0. A caller may therefore ask again each
 * frame without a new upload, and zeroing the name after deleting the texture makes the next call
 * build another.
 */
#include "app/terrain/TerrainRamps.h"

#include <GLES/gl.h>

#include <cstddef>
#include <iterator>

namespace {

struct Stop {
    double metres;
    double rgb[3];
};

constexpr Stop kStops[] = {
    {-550, {55, 55, 180}},   {0, {100, 125, 255}},   {500, {60, 255, 60}},    {1000, {255, 255, 0}},
    {2000, {255, 100, 60}},  {3000, {255, 0, 0}},    {4000, {240, 240, 245}}, {9000, {255, 255, 255}},
};

void build(unsigned* name, GLenum format, int width, const std::vector<uint8_t>& texels)
{
    if (*name != 0)
        return;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Must be on before glTexImage2D: GL ES 1.1 makes the smaller levels when level 0 is defined,
    // and the minifying filter needs them.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, 1, 0, format, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    *name = texture;
}

}  // namespace

std::array<uint8_t, 3> TerrainRamps::heightColour(double metres)
{
    const Stop* colour = &kStops[std::size(kStops) - 1];
    std::array<uint8_t, 3> out{};
    for (std::size_t i = 0; i + 1 < std::size(kStops); ++i) {
        const Stop& low = kStops[i];
        const Stop& high = kStops[i + 1];
        if (metres > low.metres && metres <= high.metres) {
            // Halfway from 0 to 500 metres f is 0.5, giving {80, 190, 157}: the blue 157.5 is cut.
            const double f = (metres - low.metres) / (high.metres - low.metres);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(low.rgb[c] + f * (high.rgb[c] - low.rgb[c]));
            return out;
        }
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(colour->rgb[c]);
    return out;
}

std::vector<uint8_t> TerrainRamps::heightTexels()
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < kHeightTexels; ++i) {
        // Texel 0 is -500 m, texel 25 is 0 m and texel 511 is 9720 m, past the last stop and so
        // plain white.
        const auto rgb = heightColour(20.0 * i - 500.0);
        texels.insert(texels.end(), rgb.begin(), rgb.end());
    }
    return texels;
}

std::vector<uint8_t> TerrainRamps::awarenessTexels()
{
    return {255, 255, 0, 0, 255, 255, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128};
}

void TerrainRamps::BuildTexZ(unsigned* name) { build(name, GL_RGB, kHeightTexels, heightTexels()); }

void TerrainRamps::BuildTexElv(unsigned* name) { build(name, GL_RGBA, 4, awarenessTexels()); }
