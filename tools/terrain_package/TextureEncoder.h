#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writers of texture tile payloads: raw samples, or 8 x 8 DCT blocks made with
// a forward transform, with run-length or DCT-coded alpha.

// An image as Y, Cb, Cr samples (and A when it has alpha), row after row.
struct TextureSamples {
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<uint8_t> samples;

    int Channels() const { return alpha ? 4 : 3; }
    uint8_t At(int i, int j, int channel) const
    {
        return samples[(static_cast<size_t>(j) * width + i) * Channels() + channel];
    }
};

struct TexturePlacement {
    int cx = 0;  // image column placed at the buffer centre
    int cy = 0;
    int8_t shiftX = 0;  // in 1/254 texel
    int8_t shiftY = 0;
    float texelWidth = 0.001f;
    float texelHeight = 0.001f;  // equal to the width: written once, as a negative width
};

struct DctOptions {
    int quantisation = 3;     // 0..3, coarsest first
    bool huffman = false;     // Huffman-code the coefficient streams
    bool flatBlocks = true;   // uniform blocks written as their DC bytes alone
    bool dctAlpha = false;    // otherwise run-length coded
};

// A grey ramp whose luma rises by one per column and one per row from base.
TextureSamples RampTexture(int width, int height, int base, bool alpha);
// Squares of cell pixels alternating between two colours (Y, Cb, Cr).
TextureSamples CheckerTexture(int width, int height, int cell, const uint8_t first[3], const uint8_t second[3]);
// R, G, B of a sample: the fixed-point video-range conversion readers apply.
void SampleToRgb(const uint8_t ycc[3], uint8_t rgb[3]);

// Flag bits 2 and 3 of the payload: a constant colour or alpha replaces the
// samples' own. Pass null for none.
std::vector<uint8_t> EncodeRawTexture(const TexturePlacement& place, const TextureSamples& image,
                                      const uint8_t* constantColour = nullptr, const uint8_t* constantAlpha = nullptr);
std::vector<uint8_t> EncodeDctTexture(const TexturePlacement& place, const TextureSamples& image,
                                      const DctOptions& options, const uint8_t* constantColour = nullptr,
                                      const uint8_t* constantAlpha = nullptr);
