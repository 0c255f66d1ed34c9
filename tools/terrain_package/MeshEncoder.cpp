#include "tools/terrain_package/MeshEncoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tools/terrain_package/ByteWriter.h"

namespace {

int BitCount(uint64_t v)
{
    int n = 0;
    for (; v; v >>= 1)
        ++n;
    return n;
}

}  // namespace

EncodedMesh EncodeGridMesh(const GridMesh& layout)
{
    const int kx = (layout.grid.width - 1) / layout.stride + 1;  // lattice points per row
    const int ky = (layout.grid.height - 1) / layout.stride + 1;
    const int S = kx - 2, E = ky - 2, N = kx - 2, W = ky - 2;
    EncodedMesh out;
    out.borderCount = 2 * (S + E + N + W + 4);

    // Border tops counter-clockwise from the south-west corner, then the interior row by row.
    std::vector<std::pair<int, int>> border;
    for (int i = 0; i < kx - 1; ++i)
        border.emplace_back(i, 0);
    for (int j = 0; j < ky - 1; ++j)
        border.emplace_back(kx - 1, j);
    for (int i = kx - 1; i > 0; --i)
        border.emplace_back(i, ky - 1);
    for (int j = ky - 1; j > 0; --j)
        border.emplace_back(0, j);
    std::map<std::pair<int, int>, uint32_t> index;
    for (size_t b = 0; b < border.size(); ++b)
        index[border[b]] = static_cast<uint32_t>(2 * b);
    uint32_t next = static_cast<uint32_t>(out.borderCount);
    for (int j = 1; j < ky - 1; ++j) {
        for (int i = 1; i < kx - 1; ++i)
            index[{i, j}] = next++;
    }
    out.vertexCount = static_cast<int>(next);
    const int surface = 2 * (kx - 1) * (ky - 1);
    out.triangleCount = surface + out.borderCount;

    const double lo = *std::min_element(layout.metres.begin(), layout.metres.end());
    const double hi = *std::max_element(layout.metres.begin(), layout.metres.end());
    const int mid = static_cast<int>(std::lround((lo + hi) / 2));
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
    p.U8(1);
    p.F64(layout.grid.originLon);
    p.F64(layout.grid.originLat);
    if (layout.grid.lonStep == layout.grid.latStep) {
        p.F64(-layout.grid.lonStep);
    } else {
        p.F64(layout.grid.lonStep);
        p.F64(layout.grid.latStep);
    }
    BitWriter indices;
    const int w = BitCount(static_cast<uint64_t>(out.vertexCount - 1));
    for (int j = 0; j + 1 < ky; ++j) {
        for (int i = 0; i + 1 < kx; ++i) {
            const uint32_t v00 = index[{i, j}], v10 = index[{i + 1, j}];
            const uint32_t v11 = index[{i + 1, j + 1}], v01 = index[{i, j + 1}];
            for (uint32_t v : {v00, v10, v11, v00, v11, v01})
                indices.Bits(v, w);
        }
    }
    p.Append(indices.bytes);
    for (uint16_t margin : layout.margins)
        p.U16(margin);

    BitWriter rest;
    const int c = BitCount(static_cast<uint64_t>(std::max(S, E)));
    rest.Bits(static_cast<uint32_t>(c), 4);
    for (int count : {W, S, E, N})
        rest.Bits(static_cast<uint32_t>(count), c);
    const int xBits = BitCount(static_cast<uint64_t>(layout.grid.width - 1));
    const int yBits = BitCount(static_cast<uint64_t>(layout.grid.height - 1));
    rest.Bits(static_cast<uint32_t>(xBits), 4);
    rest.Bits(static_cast<uint32_t>(yBits), 4);
    const bool xStep = layout.stride == 1;
    rest.Bit(xStep);
    rest.Bit(1);  // yStep
    // Side intermediates in border order: south x, east y, north x, west y.
    for (const auto& [i, j] : border) {
        bool corner = (i == 0 || i == kx - 1) && (j == 0 || j == ky - 1);
        if (corner)
            continue;
        bool horizontal = j == 0 || j == ky - 1;
        rest.Bits(static_cast<uint32_t>((horizontal ? i : j) * layout.stride), horizontal ? xBits : yBits);
    }
    bool first = true;
    int previousX = 0, previousY = 0;
    for (int j = 1; j < ky - 1; ++j) {
        for (int i = 1; i < kx - 1; ++i) {
            const int x = i * layout.stride, y = j * layout.stride;
            if (first) {
                rest.Bits(static_cast<uint32_t>(x), xBits);
                rest.Bits(static_cast<uint32_t>(y), yBits);
            } else {
                if (xStep && x == previousX + 1) {
                    rest.Bit(0);
                } else {
                    if (xStep)
                        rest.Bit(1);
                    rest.Bits(static_cast<uint32_t>(x), xBits);
                }
                if (y == previousY) {
                    rest.Bit(0);
                } else {
                    rest.Bit(1);
                    rest.Bits(static_cast<uint32_t>(y), yBits);
                }
            }
            first = false;
            previousX = x;
            previousY = y;
        }
    }
    for (size_t k = 0; k < border.size(); ++k) {
        for (int component = 0; component < 3; ++component) {
            rest.Bit(0);
            rest.Bits(component == 2 ? 127 : 0, 7);
        }
    }
    p.Append(rest.bytes);
    out.payload = p.bytes;
    return out;
}

std::vector<uint8_t> EncodeLatticeBlock(const GridGeometry& grid, const std::vector<double>& metres, int stride,
                                        const std::vector<uint8_t>& elevation, const std::vector<uint8_t>& normalMap)
{
    GridMesh layout;
    layout.grid = grid;
    layout.metres = metres;
    layout.stride = stride;
    EncodedMesh mesh = EncodeGridMesh(layout);
    TileBlock block;
    block.grid = grid;
    block.elevation = elevation;
    block.normalMap = normalMap;
    block.meshHeader = mesh.header;
    block.mesh = mesh.payload;
    return EncodeTileBlock(block);
}
