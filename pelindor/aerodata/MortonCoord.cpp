#include "pelindor/aerodata/MortonCoord.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pelindor/aerodata/CircleRectOverlap.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr double kTwo32 = 4294967296.0;
constexpr double kMercatorScale = 683565275.2581217; // ±π onto ±2³¹
constexpr double kMercatorCut = 1.334757042478927;   // radians, 76.47594520940646°
constexpr double kMercatorSlope = 4.27618002034284;
constexpr double kMercatorAtCut = 2.132246181981819;
constexpr int kDeepestLevel = 62;

// Spreads the 32 bits of v over the even bits of a 64-bit word.
uint64_t spread(uint32_t v)
{
    uint64_t x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    x = (x | x << 8) & 0x00FF00FF00FF00FFull;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | x << 2) & 0x3333333333333333ull;
    x = (x | x << 1) & 0x5555555555555555ull;
    return x;
}

uint32_t gather(uint64_t x)
{
    x &= 0x5555555555555555ull;
    x = (x | x >> 1) & 0x3333333333333333ull;
    x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | x >> 4) & 0x00FF00FF00FF00FFull;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    x = (x | x >> 16) & 0x00000000FFFFFFFFull;
    return static_cast<uint32_t>(x);
}

int32_t saturated32(double value)
{
    const double v = std::floor(value + 0.5);
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// One cell of the subdivision of the unit square; children by index.
struct Cell {
    double x, y;
    int level;
    double area, overlap;
    int child0 = -1, child1 = -1;
};

class Subdivision {
public:
    Subdivision(double cx, double cy, double r) : cx_(cx), cy_(cy), r_(r) { add(0, 0, 0); }

    // Index of a new cell.
    int add(double x, double y, int level)
    {
        const double width = std::ldexp(1.0, -(level / 2)), height = std::ldexp(1.0, -((level + 1) / 2));
        cells_.push_back({x, y, level, width * height, circleRectOverlapArea(x, y, width, height, cx_, cy_, r_)});
        return static_cast<int>(cells_.size() - 1);
    }

    void split(int index)
    {
        if (cells_[index].child0 >= 0)
            return;
        const Cell cell = cells_[index];
        const double half = std::ldexp(1.0, -(cell.level / 2 + 1));
        const int first = add(cell.x, cell.y, cell.level + 1);
        const int second = cell.level % 2 == 0 ? add(cell.x, cell.y + half, cell.level + 1)
                                                : add(cell.x + half, cell.y, cell.level + 1);
        cells_[index].child0 = first;
        cells_[index].child1 = second;
    }

    // Narrows list[i] down while only one half meets the circle; the area
    // given up, or not-a-number at the deepest level.
    double descend(std::vector<int>& list, size_t i)
    {
        double discarded = 0;
        while (cells_[list[i]].level < kDeepestLevel) {
            split(list[i]);
            const Cell& cell = cells_[list[i]];
            const Cell& first = cells_[cell.child0];
            const Cell& second = cells_[cell.child1];
            if (first.overlap <= 0) {
                discarded += first.area;
                list[i] = cell.child1;
            } else if (second.overlap <= 0) {
                discarded += second.area;
                list[i] = cell.child0;
            } else {
                return discarded;
            }
        }
        return std::nan("");
    }

    Cell& operator[](int index) { return cells_[index]; }

private:
    double cx_, cy_, r_;
    std::vector<Cell> cells_;
};

uint64_t cellStart(const Cell& cell)
{
    const auto x = static_cast<uint32_t>(static_cast<uint64_t>(std::floor(cell.x * kTwo32 + 0.5)));
    const auto y = static_cast<int32_t>(static_cast<int64_t>(std::floor((cell.y - 0.5) * kTwo32 + 0.5)));
    return static_cast<uint64_t>(MortonCoord::interleaveMorton(y, static_cast<int32_t>(x)));
}

void appendRange(std::vector<int64_t>& ranges, int64_t start, int64_t end)
{
    if (!ranges.empty() && ranges.back() != std::numeric_limits<int64_t>::max() && start == ranges.back() + 1)
        ranges.back() = end;
    else
        ranges.insert(ranges.end(), {start, end});
}

std::vector<int64_t> polarCapRanges(double latitude, double radius, double factor)
{
    const int32_t boundary = MortonCoord::mercatorY(radius * 180.0 / M_PI - std::fabs(latitude));
    const uint32_t offset = static_cast<uint32_t>(boundary) + 0x80000000u;
    const int deepest = static_cast<int>(std::floor(3.9712336270551 - std::log2(std::log(factor))));
    int m = -1;
    for (int level = std::min(deepest, 32); level >= 1; --level) {
        if ((static_cast<uint64_t>(offset) >> (32 - level)) == 0) {
            m = level - 1;
            break;
        }
    }
    std::vector<int64_t> ranges;
    if (m < 0)
        return ranges;
    const int32_t yStart =
        latitude <= 0 ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(0x80000000u - (1u << (31 - m)));
    for (uint64_t v = 0; v < (uint64_t {1} << m); ++v) {
        const auto x = static_cast<int32_t>(static_cast<uint32_t>(v << (32 - m)));
        const auto start = static_cast<uint64_t>(MortonCoord::interleaveMorton(yStart, x));
        ranges.push_back(static_cast<int64_t>(start));
        ranges.push_back(static_cast<int64_t>(start + (uint64_t {1} << (63 - 2 * m)) - 1));
    }
    return ranges;
}

} // namespace

int32_t MortonCoord::mercatorY(double latitude)
{
    const double phi = latitude * M_PI / 180.0;
    if (std::fabs(phi) < kMercatorCut)
        return saturated32(std::log(std::tan(phi / 2 + M_PI / 4)) * kMercatorScale);
    const double beyond = (std::fabs(phi) - kMercatorCut) * kMercatorSlope + kMercatorAtCut;
    return saturated32(std::copysign(beyond, phi) * kMercatorScale);
}

int32_t MortonCoord::longitudeX(double longitude)
{
    const auto x = static_cast<int64_t>(std::floor(longitude * 11930464.71111111 + 0.5));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
}

int64_t MortonCoord::interleaveMorton(int32_t y, int32_t x)
{
    return static_cast<int64_t>(spread(static_cast<uint32_t>(y)) << 1 | spread(static_cast<uint32_t>(x)));
}

int64_t MortonCoord::codeForPosition(double latitude, double longitude)
{
    return interleaveMorton(mercatorY(latitude), longitudeX(longitude));
}

void MortonCoord::decodeMorton(int64_t code, double* latitude, double* longitude)
{
    const auto bits = static_cast<uint64_t>(code);
    const auto x = static_cast<int32_t>(gather(bits));
    const auto y = static_cast<int32_t>(gather(bits >> 1));
    *longitude = x * 8.381903171539307e-8;
    const double magnitude = std::fabs(static_cast<double>(y));
    if (magnitude < 1457529448.0)
        *latitude = std::atan(std::exp(y * 1.462918079948384e-9)) * 114.59155902616465 - 90.0;
    else
        *latitude = std::copysign((magnitude - 1457529448.0) * 1.960138052085656e-8 + 76.47594520940646, y);
}

std::vector<int64_t> MortonCoord::getMortonRangesForArea(double longitude, double latitude, double radius,
                                                         double factor)
{
    const double phi = latitude * M_PI / 180.0;
    if (std::fabs(phi) + radius >= M_PI / 2)
        return polarCapRanges(latitude, radius, factor);

    double cx = static_cast<uint32_t>(longitudeX(longitude)) / kTwo32;
    const double cy = mercatorY(latitude) / kTwo32 + 0.5;
    // The scale of the projection at the circle's most poleward latitude
    // bounds both directions. (Capping it at the slope of the linear part
    // would do for y only: beyond 76.5° the longitude scale keeps growing,
    // and such a circle would lose its east and west edges.)
    const double r = radius / (2 * M_PI) / std::cos(std::fabs(phi) + radius);
    // A circle across Greenwich is searched half a turn away, where it is whole.
    const bool wrapped = cx + r > 1 || cx - r < 0;
    if (wrapped)
        cx += cx < 0.5 ? 0.5 : -0.5;

    Subdivision cells(cx, cy, r);
    std::vector<int> list {0};
    double covered = 1 - cells.descend(list, 0);
    const double target = M_PI * r * r * factor;
    while (covered > target) {
        int pick = -1;
        double worst = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const double waste = cells[list[i]].area - cells[list[i]].overlap;
            if (waste > worst) {
                worst = waste;
                pick = static_cast<int>(i);
            }
        }
        if (pick < 0)
            break;
        cells.split(list[pick]);
        const Cell& parent = cells[list[pick]];
        const int second = parent.child1;
        list[pick] = parent.child0;
        list.insert(list.begin() + pick + 1, second);
        const double discarded = cells.descend(list, pick) + cells.descend(list, pick + 1);
        if (std::isnan(discarded))
            break;
        covered -= discarded;
    }

    std::vector<std::pair<uint64_t, int>> ordered;
    for (int index : list) {
        Cell& cell = cells[index];
        if (wrapped)
            cell.x += cell.x < 0.5 ? 0.5 : -0.5;
        ordered.emplace_back(cellStart(cell), cell.level);
    }
    if (wrapped)
        std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return static_cast<int64_t>(a.first) < static_cast<int64_t>(b.first);
        });

    std::vector<int64_t> ranges;
    for (const auto& [start, level] : ordered) {
        if (level == 0) {
            appendRange(ranges, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
            continue;
        }
        const uint64_t end = start + (uint64_t {1} << (64 - level)) - 1;
        appendRange(ranges, static_cast<int64_t>(start), static_cast<int64_t>(end));
    }
    return ranges;
}

BaseString* MortonCoord::rangesToSQL(const std::vector<int64_t>& ranges, const BaseString* column)
{
    const uint32_t pairs = static_cast<uint32_t>(ranges.size() / 2);
    auto* text = new (0) BaseString((column ? column->length() : 0) * pairs + 60 * pairs);
    for (uint32_t i = 0; i < pairs; ++i)
        text->appendFormat("\"%S\" BETWEEN %lld AND %lld OR ", column, static_cast<long long>(ranges[2 * i]),
                           static_cast<long long>(ranges[2 * i + 1]));
    if (pairs)
        text->removeLastCharacters(4);
    return text;
}
