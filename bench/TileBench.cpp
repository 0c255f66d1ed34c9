// One 512 x 512 map tile looked up in a map package and decoded into an RGBA
// bitmap (Project), against libpng and libjpeg-turbo decoding the same bytes
// straight into a new buffer (Reference), for a PNG and a JPEG tile. Both
// sides make a new picture for every tile, as the map does.
#include "bench/PngBytes.h"
#include "pelindor/maprender/BasePackage.h"
#include "pelindor/maprender/TileDecoder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/serializer/BaseSerializer.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kEdge = 512;

// A shaded relief with a coast, as map tiles look: RGB rows.
std::vector<uint8_t> landPixels()
{
    std::vector<uint8_t> pixels(kEdge * kEdge * 3);
    for (int y = 0; y < kEdge; ++y)
        for (int x = 0; x < kEdge; ++x) {
            uint8_t* p = &pixels[(y * kEdge + x) * 3];
            const bool sea = y > 300 + 60 * std::sin(x / 60.0);
            const auto shade = static_cast<uint8_t>(150 + 80 * std::sin((x + y) / 40.0) * std::cos((x - y) / 70.0));
            p[0] = sea ? 60 : shade;
            p[1] = sea ? 110 : static_cast<uint8_t>(shade * 0.8 + 30);
            p[2] = sea ? 200 : 90;
        }
    return pixels;
}

std::string pngTile()
{
    std::vector<uint8_t> pixels = landPixels();
    return pngOfRgbRows(pixels, kEdge);
}

std::string jpegTile()
{
    std::vector<uint8_t> pixels = landPixels();
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &memory, &size);
    encoder.image_width = encoder.image_height = kEdge;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 85, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row = &pixels[encoder.next_scanline * kEdge * 3];
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string bytes(reinterpret_cast<char*>(memory), size);
    std::free(memory);
    return bytes;
}

// A package holding the tile among its neighbours, indexed by a scan.
class TilePackage {
public:
    explicit TilePackage(const std::string& tile)
    {
        char pattern[] = "/tmp/tile-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern) ? pattern : "";
        BaseAutoreleasePool pool;
        auto* items = new (0) BaseArray();
        for (int k = 0; k < 64; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, "4_8.%04d_46.7500.png", k * 25 % 10000);
            const std::string path = folder_ + "/" + name;
            std::ofstream(path, std::ios::binary) << tile;
            auto* file = new (0) BaseFile(new (0) BaseString(path.c_str()), BaseFileModeExisting);
            file->setContext(new (0) BaseString("/8/46"));
            items->addObject(file);
        }
        auto* bytes = new (0) BaseBuffer();
        auto* header = new (0) BaseDictionary();
        header->setCStringForCStringKey("bench", "package_unique_id");
        if (!BaseSerializer::writeObjectToStream(header, bytes) || !BaseSerializer::writeObjectToStream(items, bytes) ||
            !bytes->writeToFile(new (0) BaseString((folder_ + "/bench.hpk").c_str()), 0))
            std::fprintf(stderr, "TileBench: the package could not be written\n");
        package_ = new BasePackage(new (0) BaseString((folder_ + "/bench.hpk").c_str()));
    }
    ~TilePackage()
    {
        BaseObject::release(package_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BasePackage* package() const { return package_; }

private:
    std::string folder_;
    BasePackage* package_ = nullptr;
};

void lookUpAndDecode(benchmark::State& state, const std::string& tile)
{
    TilePackage stored(tile);
    BaseAutoreleasePool outer;
    BaseString* key = BaseObject::retain(new (0) BaseString("/8/46/4_8.0800_46.7500.png"));
    for (auto _ : state) {
        BaseAutoreleasePool pool;
        BaseImage* image = decodeTileImage(stored.package()->findPackageFile(key), true);
        if (!image) {
            state.SkipWithError("the tile did not decode");
            break;
        }
        benchmark::DoNotOptimize(image);
    }
    BaseObject::release(key);
}

void TileDecodePng_Project(benchmark::State& state)
{
    lookUpAndDecode(state, pngTile());
}

void TileDecodeJpeg_Project(benchmark::State& state)
{
    lookUpAndDecode(state, jpegTile());
}

void TileDecodePng_Reference(benchmark::State& state)
{
    const std::string tile = pngTile();
    for (auto _ : state) {
        std::vector<uint8_t> pixels(kEdge * kEdge * 4);
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, tile.data(), tile.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void TileDecodeJpeg_Reference(benchmark::State& state)
{
    const std::string tile = jpegTile();
    for (auto _ : state) {
        std::vector<uint8_t> pixels(kEdge * kEdge * 4);
        jpeg_decompress_struct decoder;
        jpeg_error_mgr errors;
        decoder.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decoder);
        jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(tile.data()), tile.size());
        jpeg_read_header(&decoder, TRUE);
        decoder.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&decoder);
        while (decoder.output_scanline < decoder.output_height) {
            JSAMPROW row = &pixels[decoder.output_scanline * kEdge * 4];
            jpeg_read_scanlines(&decoder, &row, 1);
        }
        jpeg_finish_decompress(&decoder);
        jpeg_destroy_decompress(&decoder);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(TileDecodePng_Project)->Unit(benchmark::kMicrosecond);
BENCHMARK(TileDecodePng_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(TileDecodeJpeg_Project)->Unit(benchmark::kMicrosecond);
BENCHMARK(TileDecodeJpeg_Reference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
