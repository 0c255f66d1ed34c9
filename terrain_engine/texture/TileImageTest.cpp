/*
 * Checks the texture side of the engine: the list that serves as the name pool, and the image that
 * fills it. The list test covers cursors and keys; the image tests set the public fields directly,
 * without a decoder or a GL context, and follow a name into the pool, pixels through the layout
 * conversions and an image into its upload descriptor. Expected pixel values are small enough to
 * work out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "terrain_engine/texture/CZRList.h"
#include "terrain_engine/texture/TileImage.h"

namespace {

// The texture face of the engine's list: its names, and the key each entry
// carries beside its item.
TEST(CZRList, EntriesKeepTheirKeysThroughAppendLookupAndRemoval)
{
    CZRList list;
    for (int32_t item : {10, 20, 30, 40}) {
        const int32_t key[4] = {item + 1, item + 2, item + 3, -1};
        list.Append(item, key);
    }
    CZRList::Cursor cursor = nullptr;
    // Positions count from zero, and the call also leaves the cursor on the entry it found, so its
    // key can be read without a second search.
    EXPECT_EQ(list.GetAt(&cursor, 3), 40);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->key[0], 41);
    EXPECT_EQ(cursor->key[2], 43);
    EXPECT_EQ(cursor->key[3], -1);
    // Past the end the item is 0 and the cursor becomes null, which is how a caller tells that
    // nothing was found.
    EXPECT_EQ(list.GetAt(&cursor, 4), 0);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(list.ItemAt(1), 20);
    EXPECT_EQ(list.Head()->key[1], 12);

    cursor = list.Head()->next;
    list.RemoveAt(&cursor);  // the second: the cursor moves to the head
    EXPECT_EQ(cursor, list.Head());
    list.RemoveAt(&cursor);  // the head: the cursor becomes null
    EXPECT_EQ(cursor, nullptr);
    ASSERT_EQ(list.Count(), 2);
    CZRList::Cursor walk = list.Head();
    // Next returns the current item and then advances, so the cursor already stands on the entry
    // for 40, whose key starts with 41.
    EXPECT_EQ(CZRList::Next(&walk), 30);
    EXPECT_EQ(walk->key[0], 41);
    EXPECT_EQ(CZRList::Next(&walk), 40);
    EXPECT_EQ(CZRList::Next(&walk), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Head(), nullptr);
}

TEST(TileImage, EmptyingHandsTheTextureNameToThePool)
{
    CZRList pool;
    TileImage image;
    image.SetPool(&pool);
    image.format = TileImage::kRGBA;
    image.width = image.height = 256;
    image.layout = kLayoutRGBA8888;
    image.glName = 7;
    // Far fewer bytes than 256 by 256 needs; HasImage looks only at the format and size, not at
    // the pixels.
    image.pixels.assign(16, 1);
    EXPECT_TRUE(image.HasImage());
    EXPECT_TRUE(image.FreePixels());
    EXPECT_FALSE(image.FreePixels());
    // Freeing the pixels must not give up the texture name, which the renderer still draws with.
    EXPECT_EQ(image.glName, 7u);
    image.Empty();
    ASSERT_EQ(pool.Count(), 1);
    EXPECT_EQ(pool.Head()->item, 7);
    EXPECT_EQ(pool.Head()->key[0], 256);
    EXPECT_EQ(pool.Head()->key[1], 256);
    EXPECT_EQ(pool.Head()->key[2], 3);
    EXPECT_EQ(pool.Head()->key[3], -1);
    EXPECT_EQ(image.glName, 0u);
    EXPECT_FALSE(image.HasImage());
    // The name was zeroed by the first call, so emptying again must not put it in the pool twice.
    image.Empty();
    EXPECT_EQ(pool.Count(), 1);

    TileImage loose;  // no pool: the name is forgotten
    loose.glName = 9;
    loose.Empty();
    EXPECT_EQ(loose.glName, 0u);

    TileCellImage cell;
    EXPECT_FALSE(cell.IsValid());
    cell.Assign(4, 5, 6);
    cell.format = TileImage::kRGB;
    cell.width = cell.height = 8;
    EXPECT_TRUE(cell.IsValid());
    EXPECT_TRUE(cell.IsOpaque());
    EXPECT_EQ(cell.GetValue(), 0);
    cell.Reset();
    EXPECT_EQ(cell.level, -1);
}

// Reads the two bytes in the machine's own order, as they were written, so the expected values
// hold on either byte order.
uint16_t Pixel16(const TileImage& image, size_t index)
{
    uint16_t value;
    std::memcpy(&value, &image.pixels[2 * index], 2);
    return value;
}

TEST(TileImage, ConversionsToTheRequestedLayouts)
{
    TileImage rgb;
    rgb.format = TileImage::kRGB;
    rgb.width = 2;
    rgb.height = 1;
    rgb.layout = kLayoutRGB888;
    rgb.pixels = {255, 255, 255, 8, 4, 8};
    rgb.Convert(kLayoutRGBA4444);  // not a conversion of RGB images
    EXPECT_EQ(rgb.layout, kLayoutRGB888);
    rgb.Convert(kLayoutRGB565);
    EXPECT_EQ(rgb.layout, kLayoutRGB565);
    EXPECT_EQ(Pixel16(rgb, 0), 0xFFFF);
    EXPECT_EQ(Pixel16(rgb, 1), 0x0821);
    rgb.Convert(kLayoutRGBA5551);  // the image no longer holds the source layout
    EXPECT_EQ(rgb.layout, kLayoutRGB565);

    TileImage rgba;
    rgba.format = TileImage::kRGBA;
    rgba.width = rgba.height = 1;
    rgba.layout = kLayoutRGBA8888;
    rgba.pixels = {0x12, 0x34, 0x56, 0x78};
    rgba.Convert(kLayoutRGBA4444);
    EXPECT_EQ(Pixel16(rgba, 0), 0x1357);
    // The format is still RGBA after a conversion; only the layout has to be put back before
    // converting again.
    rgba.layout = kLayoutRGBA8888;
    rgba.pixels = {0xFF, 0x00, 0xFF, 0x80};
    rgba.Convert(kLayoutRGBA5551);
    // Red 31 << 11, green 0, blue 31 << 1 and the alpha bit 1 add up to 0xF83F. Alpha 0x80 is the
    // smallest value that sets that bit.
    EXPECT_EQ(Pixel16(rgba, 0), 0xF83F);

    TileImage gray;
    gray.format = TileImage::kOneChannel;
    gray.width = 8;
    gray.height = 1;
    gray.layout = kLayoutGray8;
    gray.pixels = {0x80, 0x00, 0xFF, 0x7F, 0x80, 0x80, 0x00, 0x81};
    // Convert overwrites the pixels in place, so the second conversion needs a copy of the source.
    std::vector<uint8_t> source = gray.pixels;
    gray.Convert(kLayoutGray1);
    // Each bit is the top bit of one source byte: 0x80 gives 1 and 0x7F gives 0.
    EXPECT_EQ(gray.pixels[0], 0b10101101);
    gray.pixels = source;
    gray.layout = kLayoutGray8;
    gray.Convert(kLayoutGray4);
    EXPECT_EQ(gray.pixels[0], 0x80);
    EXPECT_EQ(gray.pixels[1], 0xF7);

    TileImage pair;
    pair.format = TileImage::kTwoChannels;
    pair.width = pair.height = 1;
    pair.layout = kLayoutGrayAlpha88;
    pair.pixels = {0xAB, 0xCD};
    pair.Convert(kLayoutGrayAlpha44);
    EXPECT_EQ(pair.pixels[0], 0xAC);
    EXPECT_EQ(pair.layout, kLayoutGrayAlpha44);

    TileImage shortBuffer;  // fewer pixels than its size says: nothing is touched
    shortBuffer.format = TileImage::kRGB;
    shortBuffer.width = shortBuffer.height = 4;
    shortBuffer.layout = kLayoutRGB888;
    // Three bytes, where 4 * 4 pixels of RGB need 48.
    shortBuffer.pixels = {1, 2, 3};
    shortBuffer.Convert(kLayoutRGB565);
    EXPECT_EQ(shortBuffer.layout, kLayoutRGB888);
}

TEST(TileImage, TextureMatrixAndDescriptor)
{
    TileImage image;
    image.format = TileImage::kRGB;
    image.width = image.height = 256;
    image.layout = kLayoutRGB888;
    image.pixels.assign(3, 0);
    // The image spans 256 * 0.01 = 2.56 degrees, so 0.64 moves s by 0.25 and 1.28 moves t by 0.5
    // from the middle.
    image.SetTexMatrix(0, 0, 0.01, 0.01);
    // (0.64, 1.28) degrees from the tile's centre
    float s = image.matrix[0] * 0.64f + image.matrix[4] * 1.28f + image.matrix[12];
    float t = image.matrix[1] * 0.64f + image.matrix[5] * 1.28f + image.matrix[13];
    EXPECT_NEAR(s, 0.75f, 1e-6);
    EXPECT_NEAR(t, 1.0f, 1e-6);

    szrTileTex tex;
    image.FillTex(&tex);
    EXPECT_EQ(tex.glFormat, 6407);
    EXPECT_EQ(tex.layout, 1);
    EXPECT_EQ(tex.glName, &image.glName);
    EXPECT_EQ(tex.pixels, image.pixels.data());
    EXPECT_EQ(tex.width, 256);
    image.FreePixels();
    image.format = TileImage::kTwoChannels;
    image.FillTex(&tex);
    // The descriptor is filled again after the pixels are freed, because the earlier one still
    // holds the old pointer.
    EXPECT_EQ(tex.pixels, nullptr);
    EXPECT_EQ(tex.glFormat, 32873);
}

}  // namespace
