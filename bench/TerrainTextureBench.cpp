// A 512 x 512 terrain texture tile (DCT blocks, Huffman-coded streams) decoded
// by the engine, against libjpeg-turbo decoding a baseline JPEG of the same
// pixels and about the same compressed size (the reference), in interleaved
// rounds, for a smooth and a detailed image. Both images keep full-resolution
// chroma, as the tiles do, so both sides decode three full channels; both
// write RGB.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/texture/TextureTile.h"
#include "tools/terrain_package/TextureEncoder.h"

#include "InterleavedRounds.h"

namespace {

constexpr int kEdge = 512;
constexpr int kPassesPerRound = 20;

uint8_t Sample(double v)
{
    return static_cast<uint8_t>(std::lround(std::fmin(235.0, std::fmax(16.0, v))));
}

// Y, Cb, Cr: a shaded relief in gentle slopes, or the same with rock and
// forest texture at the scale of a few pixels.
TextureSamples Terrain(bool detailed)
{
    TextureSamples image{kEdge, kEdge, false, {}};
    uint32_t noise = 12345;
    for (int y = 0; y < kEdge; ++y) {
        for (int x = 0; x < kEdge; ++x) {
            double shade = 120 + 60 * std::sin((x + y) / 45.0) * std::cos((x - y) / 80.0);
            double cb = 118 + 12 * std::sin(x / 90.0);
            double cr = 132 + 10 * std::cos(y / 70.0);
            if (detailed) {
                noise = noise * 1664525u + 1013904223u;
                shade += 25 * std::sin(x * 1.3) * std::sin(y * 0.9) + static_cast<double>(noise >> 27) - 16;
                cb += 6 * std::sin((x + 2 * y) * 0.7);
                cr += 6 * std::cos((2 * x - y) * 0.6);
            }
            image.samples.push_back(Sample(shade));
            image.samples.push_back(Sample(cb));
            image.samples.push_back(Sample(cr));
        }
    }
    return image;
}

std::vector<uint8_t> TilePayload(const TextureSamples& image)
{
    TexturePlacement place;
    place.cx = kEdge / 2;
    place.cy = kEdge / 2;
    DctOptions options;
    options.quantisation = 2;
    options.huffman = true;
    return EncodeDctTexture(place, image, options);
}

// R, G, B of the image, as the tile's pixels show it.
std::vector<uint8_t> RgbPixels(const TextureSamples& image)
{
    std::vector<uint8_t> rgb(image.samples.size());
    for (size_t i = 0; i < rgb.size(); i += 3)
        SampleToRgb(&image.samples[i], &rgb[i]);
    return rgb;
}

std::string Jpeg(const std::vector<uint8_t>& rgb, int quality)
{
    tjhandle encoder = tjInitCompress();
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    std::string jpeg;
    if (tjCompress2(encoder, rgb.data(), kEdge, 0, kEdge, TJPF_RGB, &bytes, &size, TJSAMP_444, quality, 0) == 0)
        jpeg.assign(reinterpret_cast<char*>(bytes), size);
    tjFree(bytes);
    tjDestroy(encoder);
    return jpeg;
}

// The quality whose JPEG comes nearest the tile's size.
std::string JpegOfSize(const TextureSamples& image, size_t size)
{
    const std::vector<uint8_t> rgb = RgbPixels(image);
    std::string best;
    for (int quality = 5; quality <= 100; ++quality) {
        std::string jpeg = Jpeg(rgb, quality);
        if (best.empty() || std::labs(static_cast<long>(jpeg.size()) - static_cast<long>(size))
                                < std::labs(static_cast<long>(best.size()) - static_cast<long>(size)))
            best = jpeg;
    }
    return best;
}

const EngineTables& Tables()
{
    static const EngineTables tables;
    return tables;
}

// The median time of a few decodes, in nanoseconds; negative when one failed.
rounds::Side TileDecodes(const std::vector<uint8_t>& payload)
{
    return [&payload] {
        return rounds::timePasses(
            [&payload] {
                TextureTile tile;
                tile.Assign(0, 9, 0, 0);
                tile.Load(payload.data(), payload.size(), Tables(), nullptr, nullptr);
                benchmark::DoNotOptimize(tile.pixels.data());
                return tile.IsLoaded();
            },
            kPassesPerRound);
    };
}

rounds::Side JpegDecodes(const std::string& jpeg, tjhandle decoder)
{
    return [&jpeg, decoder] {
        return rounds::timePasses(
            [&jpeg, decoder] {
                std::vector<uint8_t> pixels(kEdge * kEdge * 3);
                const bool decoded = tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(jpeg.data()),
                                                   jpeg.size(), pixels.data(), kEdge, 0, kEdge, TJPF_RGB, 0) == 0;
                benchmark::DoNotOptimize(pixels.data());
                return decoded;
            },
            kPassesPerRound);
    };
}

// The tile against the JPEG of about its size, in interleaved rounds: at
// most twice libjpeg-turbo's time.
void DecodeInRounds(benchmark::State& state, bool detailed)
{
    const TextureSamples image = Terrain(detailed);
    const std::vector<uint8_t> payload = TilePayload(image);
    const std::string jpeg = JpegOfSize(image, payload.size());
    tjhandle decoder = tjInitDecompress();
    rounds::run(state, TileDecodes(payload), JpegDecodes(jpeg, decoder), "the tile or the JPEG did not decode",
                {2.0});
    tjDestroy(decoder);
    state.counters["tile_bytes"] = static_cast<double>(payload.size());
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}

void TextureDecodeSmooth(benchmark::State& state)
{
    DecodeInRounds(state, false);
}

void TextureDecodeDetailed(benchmark::State& state)
{
    DecodeInRounds(state, true);
}

}  // namespace

BENCHMARK(TextureDecodeSmooth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TextureDecodeDetailed)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
