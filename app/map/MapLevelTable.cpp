#include "app/map/MapLevelTable.h"

const std::set<int>& MapLevelTable::defaultCodes()
{
    static const std::set<int> codes = {4, 8, 16, 32, 64};
    return codes;
}

double MapLevelTable::spanOfLevel(int code)
{
    if (code == 0)
        return 1.0 / 32;
    if (code == -1)
        return 1.0 / 64;
    return code / 16.0;
}

double MapLevelTable::factorForScreenScale(double screenScale) { return screenScale > 1 ? 2.0 : 1.5; }

MapLevelTable::MapLevelTable(double k) : MapLevelTable(defaultCodes(), k) {}

MapLevelTable::MapLevelTable(const std::set<int>& codes, double k)
{
    const std::set<int>& taken = codes.empty() ? defaultCodes() : codes;
    levels_.reserve(taken.size());
    for (int code : taken) {
        const double span = spanOfLevel(code);
        levels_.push_back({code, span, 512 / (span * 60) / k});
    }
}

MapLevelTable::Level MapLevelTable::levelForScale(double scale) const
{
    for (const Level& level : levels_)
        if (level.scale < scale)
            return level;
    return levels_.back();
}
