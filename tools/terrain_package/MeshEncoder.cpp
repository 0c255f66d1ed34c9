/*
 * Builds a lattice mesh over an elevation grid and packs it into a header and a payload.
 * EncodeLatticeMesh lets Lattice number the vertices, derives counts and height range, writes the
 * triangle indices and then hands over to the grid-referenced or the explicit part. Indices and
 * vertex parts rely on the same border and interior order, so that order can't be changed in one
 * place alone. Each bit-packed part is appended as whole bytes, which makes the next one start on
 * a byte boundary.
 */
#include "tools/terrain_package/MeshEncoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tools/terrain_package/ByteWriter.h"

namespace {

constexpr double kEarthRadius = 6368000.0;  // the engine's sphere
constexpr double kDegreesToRadians = M_PI / 180.0;

// Bits needed to hold v: 255 gives 8, 256 gives 9 and 0 gives 0, so a field whose largest value is
// 0 takes no space.
int BitCount(uint64_t v)
{
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

// The tile's local frame as the engine sets it: east, north and up at the
// centre, with its origin base metres above the sphere under the centre.
class LocalFrame
{
public:
    LocalFrame(double centreLon, double centreLat, double base)
    {
        // The up axis also points from the sphere's centre to the tile centre, so scaling it by
        // the radius gives the origin.
        Axes(centreLon, centreLat, m_axes);
        for (int c = 0; c < 3; ++c)
            m_origin[c] = (kEarthRadius + base) * m_axes[2][c];
    }

    void Position(double lon, double lat, double height, double out[3]) const
    {
        const double l = lon * kDegreesToRadians, p = lat * kDegreesToRadians, r = kEarthRadius + height;
        const double v[3] = {r * std::cos(p) * std::cos(l) - m_origin[0], r * std::cos(p) * std::sin(l) - m_origin[1],
                             r * std::sin(p) - m_origin[2]};
        for (int row = 0; row < 3; ++row)
            out[row] = m_axes[row][0] * v[0] + m_axes[row][1] * v[1] + m_axes[row][2] * v[2];
    }

private:
    static void Axes(double lon, double lat, double axes[3][3])
    {
        const double cl = std::cos(lon * kDegreesToRadians), sl = std::sin(lon * kDegreesToRadians);
        const double cp = std::cos(lat * kDegreesToRadians), sp = std::sin(lat * kDegreesToRadians);
        const double rows[3][3] = {{-sl, cl, 0}, {-cl * sp, -sl * sp, cp}, {cl * cp, sl * cp, sp}};
        std::copy(&rows[0][0], &rows[0][0] + 9, &axes[0][0]);
    }

    double m_axes[3][3];
    double m_origin[3];
};

using Point = std::pair<int, int>;  // lattice column and row

// The lattice's vertices: border tops counter-clockwise from the south-west
// corner (each followed by its skirt), then the interior row by row.
struct Lattice {
    int kx, ky;  // lattice points per row and per column
    int S, E, N, W;
    std::vector<Point> border;
    std::vector<Point> interior;
    // Gives a lattice point's vertex number, for a border point that of its top; the skirt has the
    // next number.
    std::map<Point, uint32_t> index;

    explicit Lattice(const GridMesh& layout)
        : kx((layout.grid.width - 1) / layout.stride + 1), ky((layout.grid.height - 1) / layout.stride + 1),
          S(kx - 2), E(ky - 2), N(kx - 2), W(ky - 2)
    {
        // Each of the four loops stops short of the corner the next one starts with, so no corner
        // comes twice. With 3 by 3 points the border has 8 entries, from (0,0) through (2,0),
        // (2,2) and (0,2) to (0,1).
        for (int i = 0; i < kx - 1; ++i)
            border.emplace_back(i, 0);
        for (int j = 0; j < ky - 1; ++j)
            border.emplace_back(kx - 1, j);
        for (int i = kx - 1; i > 0; --i)
            border.emplace_back(i, ky - 1);
        for (int j = ky - 1; j > 0; --j)
            border.emplace_back(0, j);
        // Tops take the even numbers and leave the odd ones to the skirts. In the 3 by 3 case the
        // border uses 0 to 15 and the single interior point is 16.
        for (size_t b = 0; b < border.size(); ++b)
            index[border[b]] = static_cast<uint32_t>(2 * b);
        uint32_t next = static_cast<uint32_t>(2 * border.size());
        for (int j = 1; j < ky - 1; ++j) {
            for (int i = 1; i < kx - 1; ++i) {
                interior.emplace_back(i, j);
                index[{i, j}] = next++;
            }
        }
    }

    bool IsCorner(const Point& p) const { return (p.first == 0 || p.first == kx - 1) && (p.second == 0 || p.second == ky - 1); }
    bool IsHorizontal(const Point& p) const { return p.second == 0 || p.second == ky - 1; }
};

// Interior places in whole grid units: with the step bits, a 0 bit steps one
// column east (x) or keeps the row (y).
class InteriorPlaces
{
public:
    InteriorPlaces(bool xStep, int xBits, int yBits) : m_xStep(xStep), m_xBits(xBits), m_yBits(yBits) {}

    // Places are written relative to the previous one, so one object has to serve the whole stream
    // in interior order. The first has no predecessor and goes out in full, without step bits.
    void Write(BitWriter& bits, int x, int y)
    {
        if (m_first) {
            bits.Bits(static_cast<uint32_t>(x), m_xBits);
            bits.Bits(static_cast<uint32_t>(y), m_yBits);
        } else {
            // Only a move of exactly one grid column can use the short form; the jump back at a
            // new row takes bit 1 and the full column.
            if (m_xStep && x == m_x + 1) {
                bits.Bit(0);
            } else {
                if (m_xStep)
                    bits.Bit(1);
                bits.Bits(static_cast<uint32_t>(x), m_xBits);
            }
            bits.Bit(y != m_y);
            if (y != m_y)
                bits.Bits(static_cast<uint32_t>(y), m_yBits);
        }
        m_first = false;
        m_x = x;
        m_y = y;
    }

private:
    bool m_xStep;
    int m_xBits, m_yBits;
    bool m_first = true;
    int m_x = 0, m_y = 0;
};

// Each component is a sign bit and 7 magnitude bits; 0, 0 and 127 point straight up at full scale.
void WriteUpNormal(BitWriter& bits)
{
    for (int component = 0; component < 3; ++component) {
        bits.Bit(0);
        bits.Bits(component == 2 ? 127 : 0, 7);
    }
}

// The grid-referenced part after the index stream.
void WriteGridPart(const GridMesh& layout, const Lattice& lattice, ByteWriter& p)
{
    for (uint16_t margin : layout.margins)
        p.U16(margin);
    BitWriter rest;
    // North has as many points as south and west as many as east, so the larger of S and E sets
    // the width for all four counts.
    const int c = BitCount(static_cast<uint64_t>(std::max(lattice.S, lattice.E)));
    rest.Bits(static_cast<uint32_t>(c), 4);
    for (int count : {lattice.W, lattice.S, lattice.E, lattice.N})
        rest.Bits(static_cast<uint32_t>(count), c);
    const int xBits = BitCount(static_cast<uint64_t>(layout.grid.width - 1));
    const int yBits = BitCount(static_cast<uint64_t>(layout.grid.height - 1));
    rest.Bits(static_cast<uint32_t>(xBits), 4);
    rest.Bits(static_cast<uint32_t>(yBits), 4);
    // Interior neighbours are stride columns apart, so with a larger stride the one-column step
    // could not occur and its flag bit would be wasted.
    const bool xStep = layout.stride == 1;
    rest.Bit(xStep);
    rest.Bit(1);  // yStep
    // Side intermediates in border order: south x, east y, north x, west y.
    for (const Point& b : lattice.border) {
        // Corner places follow from the grid size alone. For the others only the coordinate that
        // varies along the side is written.
        if (lattice.IsCorner(b))
            continue;
        bool horizontal = lattice.IsHorizontal(b);
        rest.Bits(static_cast<uint32_t>((horizontal ? b.first : b.second) * layout.stride), horizontal ? xBits : yBits);
    }
    InteriorPlaces places(xStep, xBits, yBits);
    for (const Point& v : lattice.interior)
        places.Write(rest, v.first * layout.stride, v.second * layout.stride);
    for (size_t k = 0; k < lattice.border.size(); ++k)
        WriteUpNormal(rest);
    p.Append(rest.bytes);
}

// One explicit vertex: its frame position (sign, whole metres, 1/255 fractions)
// and the half metres its height lies above the position's up coordinate.
struct ExplicitVertex {
    uint32_t sign[3], whole[3], fraction[3];
    uint32_t halfMetres;
};

// Splits each coordinate into sign, whole metres and a fraction in 1/255 steps. The fraction may
// round up to 255, which counts as a full metre, so no carry into the whole part is needed.
ExplicitVertex Quantise(const LocalFrame& frame, double base, double lon, double lat, double height)
{
    double position[3];
    frame.Position(lon, lat, height, position);
    ExplicitVertex v{};
    for (int c = 0; c < 3; ++c) {
        const double magnitude = std::fabs(position[c]);
        v.sign[c] = position[c] < 0;
        v.whole[c] = static_cast<uint32_t>(std::floor(magnitude));
        v.fraction[c] = static_cast<uint32_t>(std::lround((magnitude - v.whole[c]) * 255));
    }
    // The reader adds the half metres to the up coordinate as it reads it back.
    const double z = (v.whole[2] + v.fraction[2] / 255.0) * (v.sign[2] ? -1 : 1);
    // The sphere drops away from the frame's horizontal plane: a point at base height 5 km from
    // the centre has an up coordinate of about -1.96 m, which gives 4 half metres. Comparing with
    // the rounded coordinate keeps its rounding error out of the height, and a negative difference
    // is held at 0.
    v.halfMetres = static_cast<uint32_t>(std::max(0L, std::lround(2 * (height - base - z))));
    return v;
}

// The explicit part after the index stream.
void WriteExplicitPart(const GridMesh& layout, const Lattice& lattice, int base, ByteWriter& p)
{
    const GridGeometry& g = layout.grid;
    const double east = g.originLon + (g.width - 1) * g.lonStep, north = g.originLat + (g.height - 1) * g.latStep;
    const LocalFrame frame((g.originLon + east) / 2, (g.originLat + north) / 2, base);
    auto sample = [&](const Point& q) { return layout.metres[static_cast<size_t>(q.second * layout.stride * g.width + q.first * layout.stride)]; };
    auto lonOf = [&](const Point& q) { return g.originLon + q.first * layout.stride * g.lonStep; };
    auto latOf = [&](const Point& q) { return g.originLat + q.second * layout.stride * g.latStep; };
    // Skirt places in 1/1024 grid units outside each edge.
    const int32_t skirtWest = -layout.margins[0], skirtSouth = -layout.margins[1];
    // Measured from the first column, so the grid's extent is added: 17 columns and a margin of
    // 256 give 16 * 1024 + 256 = 16640, a quarter unit past the edge.
    const int32_t skirtEast = (g.width - 1) * 1024 + layout.margins[2];
    const int32_t skirtNorth = (g.height - 1) * 1024 + layout.margins[3];
    auto skirtLon = [&](int32_t x) { return g.originLon + x / 1024.0 * g.lonStep; };
    auto skirtLat = [&](int32_t y) { return g.originLat + y / 1024.0 * g.latStep; };

    std::vector<ExplicitVertex> vertices;
    // Top and skirt are pushed as a pair before the interior vertices, to match the numbers in
    // lattice.index.
    for (const Point& b : lattice.border) {
        const double height = sample(b);
        vertices.push_back(Quantise(frame, base, lonOf(b), latOf(b), height));
        // A skirt vertex moves outward only across the edges it lies on: a corner in both
        // directions, a point between corners in one.
        const double lon = b.first == 0 ? skirtLon(skirtWest) : b.first == lattice.kx - 1 ? skirtLon(skirtEast) : lonOf(b);
        const double lat = b.second == 0 ? skirtLat(skirtSouth)
                           : b.second == lattice.ky - 1 ? skirtLat(skirtNorth)
                                                        : latOf(b);
        vertices.push_back(Quantise(frame, base, lon, lat, height - layout.skirtDepth));
    }
    for (const Point& v : lattice.interior)
        vertices.push_back(Quantise(frame, base, lonOf(v), latOf(v), sample(v)));
    // All vertices share one field width per coordinate, so the largest values must be known
    // before the first vertex is written.
    uint32_t widest[3] = {}, widestHalf = 0;
    for (const ExplicitVertex& v : vertices) {
        for (int c = 0; c < 3; ++c)
            widest[c] = std::max(widest[c], v.whole[c]);
        widestHalf = std::max(widestHalf, v.halfMetres);
    }

    BitWriter rest;
    // Edges per side, one more than the points between its corners. West is not written; it equals
    // east in a lattice.
    const uint32_t sides[3] = {static_cast<uint32_t>(lattice.S + 1), static_cast<uint32_t>(lattice.E + 1),
                               static_cast<uint32_t>(lattice.N + 1)};
    const int c = BitCount(std::max({sides[0], sides[1], sides[2]}));
    rest.Bits(static_cast<uint32_t>(c), 4);
    for (uint32_t s : sides)
        rest.Bits(s, c);
    const int gxBits = BitCount(static_cast<uint64_t>(g.width - 1));
    const int gyBits = BitCount(static_cast<uint64_t>(g.height - 1));
    const int widths[6] = {BitCount(widest[0]), BitCount(widest[1]), BitCount(widest[2]), BitCount(widestHalf),
                           gxBits, gyBits};
    for (int w : widths)
        rest.Bits(static_cast<uint32_t>(w), 5);
    const bool xStep = layout.stride == 1;
    rest.Bit(xStep);
    rest.Bit(1);  // yStep
    InteriorPlaces places(xStep, gxBits, gyBits);
    for (size_t j = 0; j < vertices.size(); ++j) {
        const ExplicitVertex& v = vertices[j];
        for (int k = 0; k < 3; ++k) {
            rest.Bit(static_cast<int>(v.sign[k]));
            rest.Bits(v.whole[k], widths[k]);
            rest.Bits(v.fraction[k], 8);
        }
        rest.Bits(v.halfMetres, widths[3]);
        if (j >= 2 * lattice.border.size()) {
            const Point& q = lattice.interior[j - 2 * lattice.border.size()];
            places.Write(rest, q.first * layout.stride, q.second * layout.stride);
            continue;
        }
        // Two vertices belong to each border point: j = 6 is the top and j = 7 the skirt of border
        // point 3.
        const Point& b = lattice.border[j / 2];
        if (j % 2 == 0) {
            WriteUpNormal(rest);
            if (!lattice.IsCorner(b)) {
                const bool horizontal = lattice.IsHorizontal(b);
                rest.Bits(static_cast<uint32_t>((horizontal ? b.first : b.second) * layout.stride),
                          horizontal ? gxBits : gyBits);
            }
        } else if (b == Point{0, 0}) {
            // The four outer skirt lines are written once each, with the corner skirt that first
            // needs them: south-west brings west and south, south-east brings east, north-east
            // brings north. The north-west corner adds nothing. West and south are not positive
            // and go out as 32-bit two's complement.
            rest.Bits(static_cast<uint32_t>(skirtWest), 32);
            rest.Bits(static_cast<uint32_t>(skirtSouth), 32);
        } else if (b == Point{lattice.kx - 1, 0}) {
            rest.Bits(static_cast<uint32_t>(skirtEast), 32);
        } else if (b == Point{lattice.kx - 1, lattice.ky - 1}) {
            rest.Bits(static_cast<uint32_t>(skirtNorth), 32);
        }
    }
    p.Append(rest.bytes);
}

}  // namespace

EncodedMesh EncodeLatticeMesh(const GridMesh& layout)
{
    const Lattice lattice(layout);
    EncodedMesh out;
    out.borderCount = static_cast<int>(2 * lattice.border.size());
    out.vertexCount = out.borderCount + static_cast<int>(lattice.interior.size());
    // Two triangles per lattice cell plus two per border edge for the skirts. The border is a
    // closed loop with as many edges as points, so borderCount is the skirts' share: a 3 by 3
    // lattice gives 8 + 16 = 24.
    out.triangleCount = 2 * (lattice.kx - 1) * (lattice.ky - 1) + out.borderCount;

    // There must be at least one height, as both iterators are dereferenced.
    const double lo = *std::min_element(layout.metres.begin(), layout.metres.end());
    const double hi = *std::max_element(layout.metres.begin(), layout.metres.end());
    const int mid = static_cast<int>(std::lround((lo + hi) / 2));
    // The range mirrored about mid must reach the lowest height too: heights from 10 to 21 give
    // mid 16 and top max(21, 32 - 10) = 22, which mirrors down to 10.
    const int top = std::max(static_cast<int>(std::ceil(hi)), 2 * mid - static_cast<int>(std::floor(lo)));
    BitWriter header;
    const int a = BitCount(static_cast<uint64_t>(std::max(out.vertexCount, out.triangleCount)));
    header.Bits(static_cast<uint32_t>(a), 5);
    header.Bits(static_cast<uint32_t>(out.vertexCount), a);
    header.Bits(static_cast<uint32_t>(out.triangleCount), a);
    const int b = BitCount(static_cast<uint64_t>(out.borderCount));
    header.Bits(static_cast<uint32_t>(b), 5);
    header.Bits(static_cast<uint32_t>(out.borderCount), b);
    header.Bits(static_cast<uint32_t>(out.borderCount), b);  // one skirt triangle pair per border pair
    ByteWriter h;
    h.Append(header.bytes);
    h.I16(mid);
    h.I16(top);
    out.header = h.bytes;

    ByteWriter p;
    p.U8(static_cast<uint32_t>(layout.kind));
    p.F64(layout.grid.originLon);
    p.F64(layout.grid.originLat);
    // Equal steps are stored as one negated value and unequal ones as two, so the steps must be
    // positive for the sign to tell the forms apart.
    if (layout.grid.lonStep == layout.grid.latStep) {
        p.F64(-layout.grid.lonStep);
    } else {
        p.F64(layout.grid.lonStep);
        p.F64(layout.grid.latStep);
    }
    BitWriter indices;
    const int w = BitCount(static_cast<uint64_t>(out.vertexCount - 1));
    for (int j = 0; j + 1 < lattice.ky; ++j) {
        for (int i = 0; i + 1 < lattice.kx; ++i) {
            const uint32_t v00 = lattice.index.at({i, j}), v10 = lattice.index.at({i + 1, j});
            const uint32_t v11 = lattice.index.at({i + 1, j + 1}), v01 = lattice.index.at({i, j + 1});
            // Both triangles run counter-clockwise seen from above and share the diagonal from v00
            // to v11. Skirt triangles are counted in the header but not listed here.
            for (uint32_t v : {v00, v10, v11, v00, v11, v01})
                indices.Bits(v, w);
        }
    }
    p.Append(indices.bytes);
    // The explicit part gets the same rounded mid as the header, because its vertex positions are
    // relative to that height.
    if (layout.kind == MeshKind::Explicit)
        WriteExplicitPart(layout, lattice, mid, p);
    else
        WriteGridPart(layout, lattice, p);
    out.payload = p.bytes;
    return out;
}

std::vector<uint8_t> EncodeLatticeBlock(const GridGeometry& grid, const std::vector<double>& metres, int stride,
                                        const std::vector<uint8_t>& elevation, const std::vector<uint8_t>& normalMap,
                                        MeshKind kind)
{
    GridMesh layout;
    layout.grid = grid;
    layout.metres = metres;
    layout.stride = stride;
    layout.kind = kind;
    EncodedMesh mesh = EncodeLatticeMesh(layout);
    TileBlock block;
    block.grid = grid;
    block.elevation = elevation;
    block.normalMap = normalMap;
    block.meshHeader = mesh.header;
    block.mesh = mesh.payload;
    return EncodeTileBlock(block);
}
