/*
 * Computes a repeatable terrain height for any point and paints it as shaded relief. The height
 * adds northward ranges, one massif and three sizes of noise hills, all from the coordinates and
 * the stored region, with no other state. To shade a box, heights are sampled on a coarse grid,
 * slopes between samples are lit, the height's tint is scaled by that light, and the colours are
 * blended up to full pixels.
 */
#include "tools/map_package/ReliefSurface.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Eases from 0 to 1 with zero slope at both ends, so joined pieces show no crease; outside the
// range it stays at 0 or 1. Halfway gives 0.5: smoothstep(0.25, 1.2, 0.725). The two limits must
// differ, as their difference is the divisor.
double smoothstep(double from, double to, double x)
{
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Lowland green through dry hills and rock to snow.
std::array<double, 3> tint(double metres)
{
    struct Stop {
        double metres;
        std::array<double, 3> rgb;
    };
    // Must stay in rising order of metres, because the search below takes the first stop that is
    // not lower than the height.
    static const Stop stops[] = {
        {0, {176, 206, 150}}, {700, {222, 214, 164}}, {1600, {196, 166, 128}}, {2400, {176, 160, 148}}, {2900, {245, 245, 242}},
    };
    if (metres <= stops[0].metres)
        return stops[0].rgb;
    for (size_t i = 1; i < std::size(stops); ++i) {
        if (metres <= stops[i].metres) {
            // For 350 m, between the stops at 0 and 700, t is 0.5 and the colour is {199, 210,
            // 157}.
            const double t = (metres - stops[i - 1].metres) / (stops[i].metres - stops[i - 1].metres);
            std::array<double, 3> rgb{};
            for (size_t c = 0; c < 3; ++c)
                rgb[c] = stops[i - 1].rgb[c] + t * (stops[i].rgb[c] - stops[i - 1].rgb[c]);
            return rgb;
        }
    }
    return std::rbegin(stops)->rgb;
}

// Smooth value noise in [-1, 1] with lattice cells of `cell` degrees: hashed
// corner values, eased between, so hills look irregular yet repeat exactly.
double valueNoise(double lon, double lat, double cell)
{
    const double x = lon / cell, y = lat / cell;
    // Floor, not truncation, keeps the fraction within the cell for negative coordinates too: lon
    // -0.02 with cell 0.05 gives x = -0.4, fx = -1 and a fraction of 0.6.
    const double fx = std::floor(x), fy = std::floor(y);
    auto corner = [](long i, long j) {
        // Unsigned arithmetic wraps by definition, so negative and large cell numbers hash without
        // overflow and alike on each run.
        uint32_t h = static_cast<uint32_t>(i) * 374761393u + static_cast<uint32_t>(j) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        // The low 16 bits, 0 to 65535, map onto -1 to 1.
        return ((h ^ (h >> 16)) & 0xffff) / 32767.5 - 1;
    };
    const long i = static_cast<long>(fx), j = static_cast<long>(fy);
    const double u = smoothstep(0, 1, x - fx), v = smoothstep(0, 1, y - fy);
    // Neighbouring cells hash the same shared corners, which keeps the noise continuous across
    // cell edges.
    const double south = corner(i, j) + u * (corner(i + 1, j) - corner(i, j));
    const double north = corner(i, j + 1) + u * (corner(i + 1, j + 1) - corner(i, j + 1));
    return south + v * (north - south);
}

}  // namespace

double ReliefSurface::height(double lon, double lat) const
{
    // The rise and the massif follow the region; ridges and hills keep their
    // size in degrees, so every level shows detail of its own scale.
    const double v = (lat - region_.south) / (region_.north - region_.south);
    const double mx = region_.west + 0.72 * (region_.east - region_.west);
    const double my = region_.south + 0.5 * (region_.north - region_.south);
    // The sine product scales the ranges between 0.3 and 1. The easing ends at 1.2, beyond the
    // region, so it has reached only about 0.89 at the north edge and the land still climbs on
    // tiles reaching further.
    const double ranges = 2300 * smoothstep(0.25, 1.2, v) * (0.65 + 0.35 * std::sin(lon * 17 + lat * 6) * std::cos(lon * 9 - lat * 13));
    // A 900 m bump that drops to about 37 per cent at 0.063 degrees from its centre, the square
    // root of 0.004.
    const double massif = 900 * std::exp(-((lon - mx) * (lon - mx) + (lat - my) * (lat - my)) / 0.004);
    const double hills = 160 * valueNoise(lon, lat, 0.05) + 70 * valueNoise(lon, lat, 0.017) + 25 * valueNoise(lon, lat, 0.005);
    // Hills weigh 0.3 in the south and up to 1.3 in the north. The lowland bound is 60 - 0.3 * 255
    // = -16.5 m, and tint gives such heights its first colour.
    return 60 + ranges + massif + hills * (0.3 + smoothstep(0.2, 1.0, v));
}

std::vector<uint8_t> ReliefSurface::shade(const GeoBox& box, int size) const
{
    // Heights every kStep pixels, one sample more on each side for the
    // slopes; the shaded colours are blended between the samples. The relief
    // is smooth at that spacing, and heights are the tool's main cost.
    constexpr int kStep = 2;
    const int cells = (size + kStep - 1) / kStep;
    // Samples run from -1 to cells + 1: size 512 has 256 cells and 259 samples a side.
    const int n = cells + 3;
    // This one spacing serves both axes, so the box must be square in degrees.
    const double pixel = (box.east - box.west) / size;
    const double step = pixel * kStep;
    std::vector<double> grid(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j) {
        // Index 1 is the centre of the top pixel row; index 0 lies one step north of it.
        const double lat = box.north - (j - 1) * step - pixel / 2;
        for (int i = 0; i < n; ++i)
            grid[static_cast<size_t>(j) * n + i] = height(box.west + (i - 1) * step + pixel / 2, lat);
    }
    // A degree of latitude is about 111320 m; a degree of longitude shrinks with the cosine of the
    // latitude.
    const double metresY = step * 111320.0;
    const double metresX = metresY * std::cos((box.south + box.north) / 2 * M_PI / 180);
    // Light from the north-west, 45 degrees up, as charts shade relief.
    const double lx = -0.5, ly = 0.5, lz = std::sqrt(0.5);
    // Shifts by the border, so -1 and cells + 1 are valid indices.
    auto at = [&](int i, int j) { return grid[static_cast<size_t>(j + 1) * n + (i + 1)]; };
    std::vector<std::array<double, 3>> colours(static_cast<size_t>(cells + 1) * (cells + 1));
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const double dzdx = (at(i + 1, j) - at(i - 1, j)) / (2 * metresX);
            const double dzdy = (at(i, j - 1) - at(i, j + 1)) / (2 * metresY);  // north is up
            const double length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
            // The dot product of the surface's unit normal and the light direction. Flat ground
            // gives 0.707, hence a factor of about 0.98.
            const double light = (-dzdx * lx - dzdy * ly + lz) / length;
            const double factor = std::clamp(0.45 + 0.75 * light, 0.5, 1.15);
            std::array<double, 3> rgb = tint(at(i, j));
            for (double& channel : rgb)
                channel *= factor;
            colours[static_cast<size_t>(j) * (cells + 1) + i] = rgb;
        }
    }
    // Each pixel blends the four samples around it; the extra row and column of colours serve the
    // last cell.
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        const int j = y / kStep;
        const double v = static_cast<double>(y % kStep) / kStep;
        for (int x = 0; x < size; ++x) {
            const int i = x / kStep;
            const double u = static_cast<double>(x % kStep) / kStep;
            const auto& a = colours[static_cast<size_t>(j) * (cells + 1) + i];
            const auto& b = colours[static_cast<size_t>(j) * (cells + 1) + i + 1];
            const auto& c = colours[static_cast<size_t>(j + 1) * (cells + 1) + i];
            const auto& d = colours[static_cast<size_t>(j + 1) * (cells + 1) + i + 1];
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            for (size_t k = 0; k < 3; ++k) {
                const double top = a[k] + u * (b[k] - a[k]);
                const double bottom = c[k] + u * (d[k] - c[k]);
                // The light factor can reach 1.15 and push the snow colour past 255, so the clamp
                // must come before the cast.
                p[k] = static_cast<uint8_t>(std::clamp(top + v * (bottom - top), 0.0, 255.0));
            }
            p[3] = 255;
        }
    }
    return pixels;
}
