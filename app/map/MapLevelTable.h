#pragma once

#include <set>
#include <vector>

// The map's levels of detail: the level codes the active sources hold, in
// ascending order, each with its span in degrees and the scale (points per
// arc-minute) above which it is drawn. The 512-pixel tiles of a level are
// taken once they would be drawn larger than 512 / k points.
class MapLevelTable {
public:
    struct Level {
        int code = 0;
        double span = 0;  // degrees
        double scale = 0; // points per arc-minute
    };

    // The levels taken when no active source says which it holds.
    static const std::set<int>& defaultCodes();
    // The span of a level code: code / 16 degree, 1/32 for 0, 1/64 for -1.
    static double spanOfLevel(int code);
    // k for a screen: 2 above scale 1, else 1.5.
    static double factorForScreenScale(double screenScale);

    // The default levels for k.
    explicit MapLevelTable(double k);
    // The table of the codes for k; the default levels when `codes` is empty.
    MapLevelTable(const std::set<int>& codes, double k);

    const std::vector<Level>& levels() const noexcept { return levels_; }
    // The first level (ascending) whose scale lies strictly below `scale`,
    // else the coarsest level.
    Level levelForScale(double scale) const;

private:
    std::vector<Level> levels_;
};
