// Map packages and tile pictures for the map sources' tests (header only): PNG
// bytes from a pixel function, and packages written in each index mode with
// the package tool's writer.
#pragma once

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/Rgba.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "tools/map_package/HpkWriter.h"

// A PNG of the size whose pixel (x, y from the top left) is pixel(x, y):
// straight RGBA, or grey from the red channel when `grey` is set.
template <class Pixel>
std::string pngOf(int width, int height, Pixel pixel, bool grey = false)
{
    const int channels = grey ? 1 : 4;
    std::vector<uint8_t> pixels(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            const uint8_t values[4] = {p.r, p.g, p.b, p.a};
            std::copy(values, values + channels, pixels.begin() + (std::size_t(y) * width + x) * channels);
        }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

inline std::string solidPng(Rgba colour, int edge = 512)
{
    return pngOf(edge, edge, [colour](int, int) { return colour; });
}

// How the written package finds its files.
enum class TestPackageIndex { scanned, binary, carried, side };

inline const char* nameOf(TestPackageIndex mode)
{
    static const char* const names[] = {"scanned", "binary", "carried", "side"};
    return names[static_cast<int>(mode)];
}

// One stored file: its path inside the package ("/8/46/key.png") and bytes.
struct TestStoredFile {
    std::string path;
    std::string bytes;
};

// Writes map packages with the package tool's writer: the header, the stored
// files and the index of the mode asked for.
class TestMapPackageWriter {
public:
    // Writes the package at `path` (its ".pidx" beside it in the side mode).
    void write(const std::string& path, BaseDictionary* header, const std::vector<TestStoredFile>& files,
               TestPackageIndex mode)
    {
        static const HpkWriter::IndexMode modes[] = {HpkWriter::IndexMode::none, HpkWriter::IndexMode::binary,
                                                     HpkWriter::IndexMode::carried, HpkWriter::IndexMode::sideFile};
        HpkWriter writer;
        writer.header()->addEntriesFromDictionary(header);
        for (const TestStoredFile& file : files)
            ASSERT_TRUE(writer.addFile(file.path, file.bytes)) << file.path;
        ASSERT_TRUE(writer.write(path, modes[static_cast<int>(mode)])) << writer.error();
    }
};

// A package header with a coverage box, a name and optionally a level list.
inline BaseDictionary* mapPackageHeader(double left, double bottom, double right, double top,
                                        std::vector<int> lods = {}, const char* name = "Test map")
{
    auto* header = new (0) BaseDictionary();
    header->setDoubleForCStringKey(left, "leftLon", 1);
    header->setDoubleForCStringKey(bottom, "bottomLat", 1);
    header->setDoubleForCStringKey(right, "rightLon", 1);
    header->setDoubleForCStringKey(top, "topLat", 1);
    if (name)
        header->setCStringForCStringKey(name, "human_readable_name");
    header->setCStringForCStringKey("test.map", "package_unique_id");
    if (!lods.empty()) {
        auto* levels = new (0) BaseArray();
        for (const int code : lods)
            levels->addObject(new (0) BaseNumber(code));
        header->setObjectForCStringKey(levels, "lods");
    }
    return header;
}
