/*
 * Decodes the packed image of a terrain tile into an RGB or RGBA buffer with power-of-two edges
 * and sets its texture matrix. Load reads and checks the header, then hands the same reader to a
 * TextureDecoder, so the parts of the payload are consumed strictly in stream order. The decoder
 * writes colour first and alpha second, because filling a colour block also writes the alpha byte.
 * Coded blocks draw their coefficients from one stream per channel, whose position moves on block
 * by block. PadEdges comes last and spreads the finished border pixels into the margins around the
 * image.
 */
#include "terrain_engine/texture/TextureTile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "terrain_engine/codec/DctDecoder.h"
#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/CQRTreeH.h"
#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/PayloadReader.h"

namespace {

// This is the value of the two low flag bits together, to be compared and not tested as a mask:
// RGB is 1 and shares a bit with it.
constexpr int kFlagRGBA = 3;
constexpr int kFlagConstantColour = 4;
constexpr int kFlagConstantAlpha = 8;

uint8_t Clamp(int v)
{
    // The fixed-point sums leave the byte range for extreme input: luma 0 with neutral chroma
    // gives -4640 >> 8 = -19, which must become 0 and not wrap.
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Video-range BT.601 in the fixed point the block decoder uses.
void YCbCrToRgb(const uint8_t* ycc, uint8_t* rgb)
{
    // 4640 is 16 * 298 less 128, so it takes off the black level and adds the half that rounds the
    // later shift by 8. Luma 16 gives 128 >> 8 = 0 and luma 235 gives 65390 >> 8 = 255.
    int c = 298 * ycc[0] - 4640;
    int cb = ycc[1] - 128;
    int cr = ycc[2] - 128;
    rgb[0] = Clamp((c + 409 * cr) >> 8);
    rgb[1] = Clamp((c - 100 * cb - 208 * cr) >> 8);
    rgb[2] = Clamp((c + 516 * cb) >> 8);
}

int PowerOfTwoAtLeast(int v)
{
    // Taking v - 1 keeps exact powers as they are: 4 stays 4, while 5 gives 8. v must be at least
    // 1.
    return 1 << BitWidth(v - 1);
}

// One coefficient stream: the entries of its DCT-coded blocks, in block order.
struct EntryStream {
    // A vector holds 8 spare entries: runs of zeros are written 8 at a time.
    static constexpr int kVectorSize = 64 + 8;

    const uint8_t* data = nullptr;
    size_t size = 0;
    // Start of the next coded block's entries. It moves only when a block has been read to its
    // end, so blocks must be asked for in order and once each.
    size_t at = 0;
    std::vector<uint8_t> decoded;  // a Huffman-coded stream, expanded once

    // Fills positions 1.. of the zigzag vector c (c[0] is the DC value) and
    // gives the count for the decoder, or -1 when the entries are malformed.
    // Positions from the count on are left as they were: the decoder reads
    // only those below it.
    int NextBlock(uint8_t dc, int32_t c[kVectorSize])
    {
        c[0] = dc;
        size_t next = at;  // a local: stores into c cannot move it
        // The pair 0x80, 0 marks a block with a DC value alone. The count 1 lets the decoder skip
        // the other coefficients; read as an ordinary entry it would give a count of 2 with a zero
        // at position 1.
        if (size - next >= 2 && data[next] == 0x80 && data[next + 1] == 0) {
            at = next + 2;
            return 1;
        }
        int position = 1;
        for (;;) {
            if (next >= size)
                return -1;
            // Bit 7 ends the block, bit 6 announces a two-byte value and the low six bits count
            // the zeros before the value. The bytes 0x82, 0xFB at position 1 put zeros at 1 and 2
            // and -5 at 3, end the block and return 4.
            const uint8_t b = data[next++];
            const bool wide = (b & 0x40) != 0;
            const int zeros = b & 0x3F;
            const size_t valueBytes = wide ? 2 : 1;
            // next never passes size here, so the unsigned difference cannot wrap.
            if (size - next < valueBytes)
                return -1;
            const int32_t value = wide ? ReadI16(data + next) : static_cast<int8_t>(data[next]);
            next += valueBytes;
            // The value itself must land at 63 or below. This also refuses a block that goes on
            // after position 63, since position is then 64 even with no zeros.
            if (position + zeros > 63)
                return -1;
            // Eight zeros always (most runs are shorter), more only for a long run.
            std::fill_n(c + position, 8, 0);
            // The fills may overshoot the run by up to 8 entries. The value and later runs
            // overwrite the surplus, and from position 63 the last entry touched is 70, inside the
            // spare room.
            for (int k = 8; k < zeros; k += 8)
                std::fill_n(c + position + k, 8, 0);
            position += zeros;
            c[position++] = value;
            if (b & 0x80) {
                at = next;
                return position;
            }
        }
    }
};

// The block structure of a DCT-coded part: decoder, flat-block flags, DC bytes
// and one coefficient stream per channel.
struct BlockPart {
    const DctDecoder* decoder = nullptr;
    const uint8_t* flags = nullptr;  // null: every block DCT-coded
    const uint8_t* dc = nullptr;     // channels bytes per block
    // Alpha uses the first stream alone. A stream's data may point into its own decoded vector, so
    // a copied part would still refer to the original's bytes.
    EntryStream streams[3];

    // Flags are packed from the lowest bit up: block 10 is bit 2 of byte 1. A clear bit means a
    // flat block, which has DC bytes but no entries in the streams.
    bool IsCoded(int block) const { return !flags || ((flags[block >> 3] >> (block & 7)) & 1); }
};

class TextureDecoder
{
public:
    // The tile's width and height must be set before this runs. The margins follow from them:
    // image pixel (cx, cy) lands at the middle of the buffer, so a width of 8 with cx = 3 leaves
    // one column on the left.
    TextureDecoder(TextureTile& tile, PayloadReader& in, const EngineTables& tables, int w, int h, int cx, int cy)
        : m_tile(tile), m_in(in), m_tables(tables), m_w(w), m_h(h), m_left(tile.width / 2 - cx),
          m_top(tile.height / 2 - cy)
    {
    }

    void SetStops(const std::atomic<bool>* stop1, const std::atomic<bool>* stop2)
    {
        // Either pointer may be null, which means that nobody can stop the decoding through it.
        m_stop1 = stop1;
        m_stop2 = stop2;
    }

    // Both decoders: false on malformed data. *stopped tells a give-up apart.
    bool Raw()
    {
        // Raw images do not poll the stop flags; their samples are copied in a single pass.
        if (!StartImage())
            return false;
        int perPixel = SamplesPerPixel();
        const uint8_t* samples = m_in.Take(static_cast<size_t>(perPixel) * m_w * m_h);
        if (!samples)
            return false;
        for (int j = 0; j < m_h; ++j) {
            for (int i = 0; i < m_w; ++i, samples += perPixel) {
                uint8_t* p = Pixel(i, j);
                if (m_constantColour)
                    std::memcpy(p, m_packed, 3);
                else
                    YCbCrToRgb(samples, p);
                // A separate alpha is the last sample of its pixel, at index 0 when the colour is
                // constant and at index 3 after Y, Cb, Cr. With 0 or 3 samples the alpha is the
                // constant one.
                if (m_pixelBytes == 4)
                    p[3] = perPixel == 1 || perPixel == 4 ? samples[perPixel - 1] : m_packed[3];
            }
        }
        return true;
    }

    bool Compressed(bool* stopped)
    {
        if (!StartImage())
            return false;
        if (m_constantColour) {
            // This fills alpha too, with the constant or with 255. In the second case AlphaPart
            // overwrites it afterwards.
            for (int j = 0; j < m_h; ++j) {
                for (int i = 0; i < m_w; ++i)
                    std::memcpy(Pixel(i, j), m_packed, static_cast<size_t>(m_pixelBytes));
            }
        } else if (!ColourPart(stopped) || *stopped) {
            // A stop returns true and malformed data false, so Load frees the pixels only for the
            // latter. In both cases the alpha part is not read.
            return *stopped;
        }
        if (m_pixelBytes == 4 && !m_constantAlpha)
            return AlphaPart(stopped);
        return true;
    }

    void PadEdges()
    {
        const int rowBytes = RowBytes();
        const int pb = m_pixelBytes;
        // Columns go before rows: the row copies below take whole buffer rows, so the corners get
        // their values from side margins that are already filled.
        for (int j = 0; j < m_h; ++j) {
            uint8_t* first = Pixel(0, j);
            uint8_t* last = Pixel(m_w - 1, j);
            for (int i = 0; i < m_left; ++i)
                std::memcpy(Pixel(i - m_left, j), first, static_cast<size_t>(pb));
            // i counts buffer columns here, and subtracting m_left turns it back into the image
            // column that Pixel expects.
            for (int i = m_left + m_w; i < m_tile.width; ++i)
                std::memcpy(Pixel(i - m_left, j), last, static_cast<size_t>(pb));
        }
        uint8_t* base = m_tile.pixels.data();
        for (int row = 0; row < m_top; ++row)
            std::memcpy(base + static_cast<size_t>(row) * rowBytes, base + static_cast<size_t>(m_top) * rowBytes,
                        static_cast<size_t>(rowBytes));
        for (int row = m_top + m_h; row < m_tile.height; ++row)
            std::memcpy(base + static_cast<size_t>(row) * rowBytes,
                        base + static_cast<size_t>(m_top + m_h - 1) * rowBytes, static_cast<size_t>(rowBytes));
    }

private:
    int RowBytes() const { return m_tile.width * m_pixelBytes; }
    // Image pixel (i, j) in the buffer; i may run into the padding left and right.
    uint8_t* Pixel(int i, int j)
    {
        // The margin is added before the cast, so a negative i is fine as long as it is no lower
        // than -m_left.
        size_t offset = (static_cast<size_t>(m_top + j) * m_tile.width + static_cast<size_t>(m_left + i)) * m_pixelBytes;
        return m_tile.pixels.data() + offset;
    }
    bool StopRequested() const { return (m_stop1 && m_stop1->load()) || (m_stop2 && m_stop2->load()); }
    // Rounded up, so that a partial block at the right edge counts: 20 pixels take 3 columns, the
    // last one covering 4.
    int BlockColumns() const { return (m_w + 7) / 8; }
    int Blocks() const { return BlockColumns() * ((m_h + 7) / 8); }

    int SamplesPerPixel() const
    {
        // An RGB image ignores the constant alpha flag here, though StartImage still reads the
        // alpha byte to keep the reader in step.
        if (m_pixelBytes == 3)
            return m_constantColour ? 0 : 3;
        if (m_constantColour)
            return m_constantAlpha ? 0 : 1;
        return m_constantAlpha ? 3 : 4;
    }

    // Flags, format, buffer and the packed constant colour.
    bool StartImage()
    {
        int flags = m_in.U8();
        int kind = flags & 3;
        if (!m_in.ok || (kind != 1 && kind != kFlagRGBA))
            return false;
        bool rgba = kind == kFlagRGBA;
        m_tile.format = rgba ? TileImage::kRGBA : TileImage::kRGB;
        m_tile.layout = rgba ? kLayoutRGBA8888 : kLayoutRGB888;
        m_pixelBytes = rgba ? 4 : 3;
        // Load has set the tile's size by now. Pixel hands out pointers into this vector, so it
        // must not be resized while decoding runs.
        m_tile.pixels.assign(static_cast<size_t>(m_tile.width) * m_tile.height * m_pixelBytes, 0);
        m_constantColour = flags & kFlagConstantColour;
        m_constantAlpha = flags & kFlagConstantAlpha;
        // The constant colour comes before the constant alpha in the payload, and both come before
        // any samples or block data.
        if (m_constantColour) {
            const uint8_t* ycc = m_in.Take(3);
            if (!ycc)
                return false;
            YCbCrToRgb(ycc, m_packed);
        }
        if (m_constantAlpha)
            m_packed[3] = m_in.U8();
        return m_in.ok;
    }

    // Decoder type and flags byte, block flags, stream header and DC bytes;
    // then the streams, each starting where the one before ended.
    bool ReadBlockPart(BlockPart& part, int channels)
    {
        // The high four bits select the decoder and bit 0 says whether block flags follow.
        int k = m_in.U8();
        part.decoder = m_tables.Decoder(k >> 4);
        if (!m_in.ok || !part.decoder)
            return false;
        const size_t blocks = static_cast<size_t>(Blocks());
        if (k & 1) {
            part.flags = m_in.Take((blocks + 7) / 8);
            if (!part.flags)
                return false;
        }
        CQRBits bits;
        bits.Attach(m_in.Rest(), m_in.Left());
        // n is the width in bits of each stream length below. With three channels and n = 12 the
        // header takes 5 + 3 + 3 + 36 = 47 bits.
        int n = static_cast<int>(bits.ReadBits(5));
        // These bits are skipped, but they must be read for the Huffman marks to start at the
        // right place.
        bits.ReadBits(channels == 3 ? 3 : 1);
        bool huffman[3];
        for (int c = 0; c < channels; ++c)
            huffman[c] = bits.ReadBit();
        size_t lengths[3];
        for (int c = 0; c < channels; ++c)
            lengths[c] = bits.ReadBits(n);
        if (bits.Overrun() || !m_in.Take(static_cast<size_t>(bits.BytesUsed())))
            return false;
        // The DC bytes are interleaved by channel, so block b of the colour part has its three at
        // 3 * b.
        part.dc = m_in.Take(blocks * channels);
        if (!part.dc)
            return false;
        // 63 entries of at most 3 bytes plus an end byte per block: more is not a stream.
        const size_t limit = blocks * 190;
        for (int c = 0; c < channels; ++c) {
            EntryStream& s = part.streams[c];
            // Checked before the resize below, so that a wrong length cannot ask for a huge
            // buffer. A 64 x 64 image has 64 blocks and a limit of 12160.
            if (lengths[c] > limit)
                return false;
            // For a Huffman stream the length counts the bytes after expansion, and the packed
            // size is known only from used. For a plain stream it is the size in the payload
            // itself.
            if (huffman[c]) {
                s.decoded.resize(lengths[c]);
                CQRTreeH tree;
                int used = 0;
                if (!tree.Decode(m_in.Rest(), m_in.Left(), static_cast<int>(lengths[c]), s.decoded.data(), &used)
                    || !m_in.Take(static_cast<size_t>(used)))
                    return false;
                s.data = s.decoded.data();
            } else {
                s.data = m_in.Take(lengths[c]);
                if (!s.data)
                    return false;
            }
            s.size = lengths[c];
        }
        return true;
    }

    // Calls decode(block, target, extra) for each block in order, straight into
    // the buffer or, for a block cut by the image edge, into a private block
    // whose covered part is then copied. False when decode fails.
    template <typename DecodeBlock>
    bool WalkBlocks(bool* stopped, DecodeBlock decode)
    {
        const int columns = BlockColumns();
        const int rows = (m_h + 7) / 8;
        const int pb = m_pixelBytes;
        uint8_t cut[8 * 8 * 4];
        for (int by = 0; by < rows; ++by) {
            // A stop returns true with *stopped set; false is kept for malformed data.
            if (StopRequested())
                return *stopped = true;
            for (int bx = 0; bx < columns; ++bx) {
                if (StopRequested())
                    return *stopped = true;
                // For an image 20 pixels wide the third block starts at 16 and covers min(8, 20 -
                // 16) = 4 columns.
                int coveredW = std::min(8, m_w - 8 * bx);
                int coveredH = std::min(8, m_h - 8 * by);
                uint8_t* target = Pixel(8 * bx, 8 * by);
                if (coveredW == 8 && coveredH == 8) {
                    // The last argument is the gap from the end of one block row to the start of
                    // the next: 96 - 24 = 72 bytes for a 32 pixel wide RGB buffer.
                    if (!decode(by * columns + bx, target, RowBytes() - 8 * pb))
                        return false;
                    continue;
                }
                // The pixels already there are loaded first because the alpha pass may set only
                // byte 3 of each pixel. Without this the copy back would replace the finished
                // colour with undefined bytes.
                for (int row = 0; row < coveredH; ++row)
                    std::memcpy(cut + row * 8 * pb, target + static_cast<size_t>(row) * RowBytes(),
                                static_cast<size_t>(coveredW * pb));
                if (!decode(by * columns + bx, cut, 0))
                    return false;
                for (int row = 0; row < coveredH; ++row)
                    std::memcpy(target + static_cast<size_t>(row) * RowBytes(), cut + row * 8 * pb,
                                static_cast<size_t>(coveredW * pb));
            }
        }
        return true;
    }

    // Fills a whole 8 x 8 block (rows of 8 * pixel bytes + extra) with a pixel value.
    void FillBlock(uint8_t* target, int extra, const uint8_t* value, int offset, int bytes)
    {
        // offset and bytes choose the part of each pixel to write: 0 and the pixel size for
        // colour, 3 and 1 for alpha alone.
        for (int row = 0; row < 8; ++row) {
            uint8_t* p = target + static_cast<ptrdiff_t>(row) * (8 * m_pixelBytes + extra);
            for (int i = 0; i < 8; ++i)
                std::memcpy(p + i * m_pixelBytes + offset, value, static_cast<size_t>(bytes));
        }
    }

    bool ColourPart(bool* stopped)
    {
        BlockPart part;
        if (!ReadBlockPart(part, 3))
            return false;
        return WalkBlocks(stopped, [&](int block, uint8_t* target, int extra) {
            const uint8_t* dc = part.dc + 3 * block;
            if (!part.IsCoded(block)) {
                // A flat block takes its three DC bytes directly as Y, Cb, Cr and reads nothing
                // from the streams.
                uint8_t colour[4] = {0, 0, 0, m_packed[3]};
                YCbCrToRgb(dc, colour);
                FillBlock(target, extra, colour, 0, m_pixelBytes);
                return true;
            }
            int32_t y[EntryStream::kVectorSize], cb[EntryStream::kVectorSize], cr[EntryStream::kVectorSize];
            // All three streams advance for each coded block, as the block flags are shared by the
            // channels.
            int ny = part.streams[0].NextBlock(dc[0], y);
            int ncb = part.streams[1].NextBlock(dc[1], cb);
            int ncr = part.streams[2].NextBlock(dc[2], cr);
            if (ny < 0 || ncb < 0 || ncr < 0)
                return false;
            if (m_pixelBytes == 3)
                part.decoder->DecodeBlockRGB(y, ny, cb, ncb, cr, ncr, target, extra);
            else
                part.decoder->DecodeBlockRGBA(y, ny, cb, ncb, cr, ncr, target, extra, m_packed[3]);
            return true;
        });
    }

    bool AlphaPart(bool* stopped)
    {
        int mode = m_in.U8();
        if (!m_in.ok)
            return false;
        // Mode 0 is run-length coded; other values take the same block structure as colour, with
        // one channel.
        if (mode == 0)
            return RunLengthAlpha();
        BlockPart part;
        if (!ReadBlockPart(part, 1))
            return false;
        return WalkBlocks(stopped, [&](int block, uint8_t* target, int extra) {
            uint8_t dc = part.dc[block];
            if (!part.IsCoded(block)) {
                FillBlock(target, extra, &dc, 3, 1);
                return true;
            }
            int32_t a[EntryStream::kVectorSize];
            int count = part.streams[0].NextBlock(dc, a);
            if (count < 0)
                return false;
            part.decoder->DecodeBlockGray(a, count, target, extra);
            return true;
        });
    }

    bool RunLengthAlpha()
    {
        const uint8_t* lengths = m_in.Take(6);
        if (!lengths)
            return false;
        // Both lengths are 24 bits wide, the third byte being the high one. The literal alpha
        // bytes follow the two bit streams and are taken from m_in as rows need them.
        size_t rowLength = ReadU16(lengths) | static_cast<size_t>(lengths[2]) << 16;
        size_t pixelLength = ReadU16(lengths + 3) | static_cast<size_t>(lengths[5]) << 16;
        const uint8_t* rowStream = m_in.Take(rowLength);
        const uint8_t* pixelStream = m_in.Take(pixelLength);
        if (!m_in.ok)
            return false;
        m_rows.Attach(rowStream, rowLength);
        m_pixels.Attach(pixelStream, pixelLength);
        const int bh = BitWidth(m_h - 1);
        // The first bit tells the kind of the first run, 0 for repeated rows, and the kinds then
        // alternate without further marks.
        bool repeat = m_rows.ReadBit() == 0;
        for (int row = 0; row < m_h; repeat = !repeat) {
            // Runs are stored less one, so an empty run cannot occur and each pass of the loop
            // moves forward.
            int run = static_cast<int>(m_rows.ReadBits(bh)) + 1;
            if (m_rows.Overrun() || run > m_h - row)
                return false;
            for (int j = row; j < row + run; ++j) {
                // Row 0 has no row above and is coded even inside a repeat run. With 5 rows, a
                // repeat run of 3 codes row 0 and copies it to 1 and 2; the next run codes rows 3
                // and 4.
                if (repeat && j > 0)
                    CopyAlphaRow(j - 1, j);
                else if (!CodedAlphaRow(j))
                    return false;
            }
            row += run;
        }
        return true;
    }

    void CopyAlphaRow(int from, int to)
    {
        for (int i = 0; i < m_w; ++i)
            Pixel(i, to)[3] = Pixel(i, from)[3];
    }

    bool CodedAlphaRow(int j)
    {
        const int bw = BitWidth(m_w - 1);
        // Each coded row starts with its own kind bit, but m_pixels carries on from where the row
        // before stopped.
        bool repeat = m_pixels.ReadBit() == 0;
        for (int i = 0; i < m_w; repeat = !repeat) {
            int run = static_cast<int>(m_pixels.ReadBits(bw)) + 1;
            if (m_pixels.Overrun() || run > m_w - i)
                return false;
            // A repeat run needs a literal only at the start of the row, where there is no pixel
            // to the left. In a row of 8, a repeat run of 5 takes one byte and the literal run of
            // 3 after it takes three.
            const uint8_t* literals = m_in.Take(repeat ? (i == 0 ? 1 : 0) : static_cast<size_t>(run));
            // The reader's state is tested and not the pointer, since a repeat run further along
            // takes zero bytes and does not use it.
            if (!m_in.ok)
                return false;
            for (int k = 0; k < run; ++k, ++i) {
                if (!repeat)
                    Pixel(i, j)[3] = literals[k];
                else
                    Pixel(i, j)[3] = i == 0 ? literals[0] : Pixel(i - 1, j)[3];
            }
        }
        return true;
    }

    TextureTile& m_tile;
    PayloadReader& m_in;
    const EngineTables& m_tables;
    const int m_w;
    const int m_h;
    const int m_left;
    const int m_top;
    const std::atomic<bool>* m_stop1 = nullptr;
    const std::atomic<bool>* m_stop2 = nullptr;
    int m_pixelBytes = 3;
    bool m_constantColour = false;
    bool m_constantAlpha = false;
    // Alpha stays 255 unless the payload gives a constant one.
    uint8_t m_packed[4] = {0, 0, 0, 255};
    CQRBits m_rows;
    CQRBits m_pixels;
};

bool PlacementFits(int bufferSize, int imageSize, int centre)
{
    // This is the margin before the image. In a buffer of 8, an image of 5 fits with centre 2 (2 +
    // 5 = 7) but not with centre 0 (4 + 5 = 9) or centre 5 (-1).
    int before = bufferSize / 2 - centre;
    return before >= 0 && before + imageSize <= bufferSize;
}

}  // namespace

TextureTile::~TextureTile()
{
    source = level = x = y = -1;
}

void TextureTile::Assign(int tileSource, int tileLevel, int tileX, int tileY)
{
    // The old image goes before the new identity is set, so IsLoaded cannot report the last tile's
    // pixels as the new tile's.
    Empty();
    source = tileSource;
    level = tileLevel;
    x = tileX;
    y = tileY;
}

void TextureTile::Load(const uint8_t* payload, size_t size, const EngineTables& tables,
                       const std::atomic<bool>* stop1, const std::atomic<bool>* stop2)
{
    if (!payload || size < 3 || payload[0] != 'Z' || payload[1] != 'R' || payload[2] != 0)
        return;
    Empty();
    PayloadReader in{payload, size, 3};
    CQRBits bits;
    bits.Attach(in.Rest(), in.Left());
    // n is the width in bits of the four fields that follow: image width and height, then the
    // centre.
    int n = static_cast<int>(bits.ReadBits(4));
    int w = static_cast<int>(bits.ReadBits(n));
    int h = static_cast<int>(bits.ReadBits(n));
    int cx = static_cast<int>(bits.ReadBits(n));
    int cy = static_cast<int>(bits.ReadBits(n));
    if (bits.Overrun() || w < 1 || h < 1 || w > kMaxEdge || h > kMaxEdge)
        return;
    // Failed reads from here on are not checked one by one; in.ok is tested once, before the
    // values are used.
    in.Take(static_cast<size_t>(bits.BytesUsed()));
    auto sx = static_cast<int8_t>(in.U8());
    auto sy = static_cast<int8_t>(in.U8());
    double tw = in.F32();
    // A negative first size stands for both and no second one is stored: -0.5 gives 0.5 and 0.5.
    double th = tw < 0 ? -tw : in.F32();
    tw = std::fabs(tw);
    int kind = in.U8();
    const int bufferW = PowerOfTwoAtLeast(w);
    const int bufferH = PowerOfTwoAtLeast(h);
    // The matrix divides by the texel size; the placement must keep the image in the buffer.
    if (!in.ok || !std::isfinite(tw) || !std::isfinite(th) || tw == 0 || th == 0 || !PlacementFits(bufferW, w, cx)
        || !PlacementFits(bufferH, h, cy))
        return;
    // Set before the decoder is made, as its constructor derives the margins from them and
    // StartImage sizes the buffer.
    width = bufferW;
    height = bufferH;
    SetTexMatrix(sx / 254.0, sy / 254.0, tw, th);
    if (kind != 0 && kind != 1) {
        // The size and matrix stand; there are no pixels.
        format = kEmpty;
        return;
    }
    TextureDecoder decoder(*this, in, tables, w, h, cx, cy);
    decoder.SetStops(stop1, stop2);
    bool stopped = false;
    bool decoded = kind == 0 ? decoder.Raw() : decoder.Compressed(&stopped);
    if (!decoded) {
        // A bad tile draws nothing.
        FreePixels();
        format = kEmpty;
        layout = 0;
        return;
    }
    // A stopped decode also arrives here as decoded, so its partly filled buffer is kept.
    if (!stopped)
        decoder.PadEdges();
}
