// Map packages and tile pictures for the map sources' tests (header only): PNG
// bytes from a pixel function, and packages written in each index mode with
// the base library's serializer and package index.
#pragma once

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/Rgba.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/package/BaseIndexRecord.h"
#include "qlx/package/BasePackageIndex.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/serializer/BaseSerializerDelegate.h"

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

// Writes map packages: a header dictionary, the file items, and the index
// of the mode asked for.
class TestMapPackageWriter : private BaseSerializerDelegate {
public:
    // Writes the package at `path` (its ".pidx" beside it in the side mode).
    void write(const std::string& path, BaseDictionary* header, const std::vector<TestStoredFile>& files,
               TestPackageIndex mode)
    {
        BaseAutoreleasePool pool;
        TemporaryFolder staging("map-package");
        auto* items = new (0) BaseArray();
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string& stored = files[i].path;
            const auto slash = stored.rfind('/');
            const std::string folder = staging.file(std::to_string(i));
            std::filesystem::create_directory(folder);
            TemporaryFolder::write(folder + "/" + stored.substr(slash + 1), files[i].bytes);
            auto* file = new (0) BaseFile(text(folder + "/" + stored.substr(slash + 1)), BaseFileModeExisting);
            file->setContext(text(stored.substr(0, slash)));
            items->addObject(file);
        }
        auto* itemBytes = new (0) BaseBuffer();
        ASSERT_TRUE(BaseSerializer::writeObjectToStream(items, itemBytes));

        auto* output = new (0) BaseBuffer();
        if (mode == TestPackageIndex::binary) {
            header->setIntForCStringKey(1, "package_index_mode", 1);
            header->setIntForCStringKey(int(BasePackageIndex::kCountLength +
                                            BasePackageIndex::kRecordLength * files.size()),
                                        "package_bin_index_size", 1);
        } else if (mode == TestPackageIndex::carried) {
            header->setIntForCStringKey(1, "package_index_mode", 1);
            header->setObjectForCStringKey(new (0) BaseFile(text(indexDatabase(staging, itemBytes)),
                                                            BaseFileModeExisting),
                                           "package_index_file");
        } else if (mode == TestPackageIndex::side) {
            header->setIntForCStringKey(2, "package_index_mode", 1);
            const std::string side = std::filesystem::path(path).replace_extension(".pidx").string();
            std::filesystem::copy_file(indexDatabase(staging, itemBytes), side,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(BaseSerializer::writeObjectToStream(header, output));
        output->appendBytes(itemBytes->bytes(), itemBytes->length());
        if (mode == TestPackageIndex::binary) {
            ASSERT_TRUE(binaryIndex(itemBytes)->writeTo(output, false));
        }
        ASSERT_TRUE(output->writeToFile(text(path), 0));
    }

private:
    static BaseString* text(const std::string& value)
    {
        return new (0) BaseString(value.data(), static_cast<int>(value.size()));
    }

    // The items' paths, offsets and sizes, as a reader of the package finds
    // them (the serializer tells offsets only while it reads a file).
    std::vector<TestStoredFile> scan(BaseBuffer* itemBytes)
    {
        entries_.clear();
        offsets_.clear();
        TemporaryFolder scanning("map-package-items");
        auto* path = text(scanning.file("items"));
        EXPECT_TRUE(itemBytes->writeToFile(path, 0));
        auto* items = new (0) BaseFile(path, BaseFileModeRead);
        auto* reader = new (0) BaseSerializer(items, this);
        reader->setPackageIndexMode(1);
        EXPECT_NE(reader->readObject(), nullptr);
        return entries_;
    }
    BasePackageIndex* binaryIndex(BaseBuffer* itemBytes)
    {
        std::vector<TestStoredFile> entries = scan(itemBytes);
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return entries[a].path < entries[b].path; });
        auto* index = new (0) BasePackageIndex();
        for (const std::size_t i : order)
            index->addRecord(text(entries[i].path), offsets_[i].first, offsets_[i].second);
        return index;
    }
    // An SQLite index database of the items, in the staging folder.
    std::string indexDatabase(const TemporaryFolder& staging, BaseBuffer* itemBytes)
    {
        std::vector<TestStoredFile> entries = scan(itemBytes);
        std::string script = "CREATE TABLE files (fileid INTEGER PRIMARY KEY, filepath TEXT, fo_pk INTEGER, "
                             "fa_size INTEGER); CREATE INDEX files_path ON files(filepath);";
        for (std::size_t i = 0; i < entries.size(); ++i)
            script += "INSERT INTO files (filepath,fo_pk,fa_size) VALUES ('" + entries[i].path + "'," +
                      std::to_string(offsets_[i].first) + "," + std::to_string(offsets_[i].second) + ");";
        const std::string database = staging.file("index.db");
        TemporaryFolder::write(staging.file("index.sql"), script);
        EXPECT_EQ(std::system(("sqlcipher '" + database + "' < '" + staging.file("index.sql") + "' >/dev/null")
                                  .c_str()),
                  0);
        return database;
    }

    BaseString* folderForIncomingFile(BaseDictionary* attributes) override
    {
        std::string context = textOf(attributes->stringForCStringKey("fa_ctx", nullptr));
        if (context.empty() || context.back() != '/')
            context += '/';
        entries_.push_back({context + textOf(attributes->stringForCStringKey("fa_name", nullptr)), ""});
        offsets_.emplace_back(attributes->longLongForCStringKey("fo_pk", -1),
                              attributes->longLongForCStringKey("fa_size", -1));
        return BaseString::constantString("");
    }
    void serializerProgress(int64_t, int64_t, int64_t) override {}
    static std::string textOf(const BaseString* value)
    {
        return value ? std::string(value->bytes(), value->length()) : std::string();
    }

    std::vector<TestStoredFile> entries_;
    std::vector<std::pair<int64_t, int64_t>> offsets_;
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
