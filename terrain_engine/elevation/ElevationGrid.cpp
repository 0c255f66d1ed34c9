#include "terrain_engine/elevation/ElevationGrid.h"

#include <algorithm>
#include <cmath>

void ElevationGrid::Reset()
{
    source = level = x = y = -1;
    width = height = 0;
    originLon = originLat = lonStep = latStep = 0.0;
    halfMetres.clear();
    halfMetres.shrink_to_fit();
    metres.clear();
    metres.shrink_to_fit();
}

float ElevationGrid::At(int column, int row) const
{
    size_t index = static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(width);
    return halfMetres.empty() ? metres[index] : static_cast<float>(halfMetres[index]) * 0.5f;
}

bool ElevationGrid::Sample(double longitude, double latitude, bool interpolate, float* out) const
{
    // Interpolation needs two samples each way; steps must be usable divisors.
    if (level == -1 || !HasSamples() || width < 2 || height < 2 || !out || !(lonStep > 0.0) || !(latStep > 0.0))
        return false;
    double fc = (longitude - originLon) / lonStep;
    double fr = (latitude - originLat) / latStep;
    // The point must lie inside the grid (which also keeps the indices inside an int);
    // a point on an edge may land a rounding error outside it.
    const double edge = 1e-6;
    if (!(fc >= -edge && fc <= width - 1 + edge) || !(fr >= -edge && fr <= height - 1 + edge))
        return false;
    fc = std::clamp(fc, 0.0, width - 1.0);
    fr = std::clamp(fr, 0.0, height - 1.0);
    int column = static_cast<int>(interpolate ? fc : fc + 0.5);
    int row = static_cast<int>(interpolate ? fr : fr + 0.5);
    if (column == width - 1)
        column = width - 2;
    if (row == height - 1)
        row = height - 2;
    if (!interpolate) {
        *out = At(column, row);
        return true;
    }
    double fx = fc - column;
    double fy = fr - row;
    double s00 = At(column, row);
    double s10 = At(column + 1, row);
    double s01 = At(column, row + 1);
    double s11 = At(column + 1, row + 1);
    *out = static_cast<float>(s00 + fx * (s10 - s00) + fy * (s01 - s00) + fx * fy * (s11 + s00 - s10 - s01));
    return true;
}
