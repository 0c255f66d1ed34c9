// Helpers for drawing tests (header only): RGBA bitmaps owned by a fixture
// and pixels read back by memory row (row 0 is the top of the picture).
#pragma once

#include "platform/graphics/CGContext.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <ostream>

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgba& p)
    {
        return out << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    }
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kOpaqueRed{255, 0, 0, 255};
constexpr Rgba kOpaqueBlue{0, 0, 255, 255};

// A premultiplied RGBA bitmap context of the given size, released with the owner.
class TestBitmap {
public:
    TestBitmap(int width, int height)
        : context_(CGBitmapContextCreate(nullptr, static_cast<std::size_t>(width), static_cast<std::size_t>(height), 8,
                                         0, nullptr, kCGImageAlphaPremultipliedLast))
    {
    }
    ~TestBitmap() { CGContextRelease(context_); }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    CGContextRef context() const { return context_; }
    Rgba at(int x, int row) const
    {
        const auto* bytes = static_cast<const uint8_t*>(CGBitmapContextGetData(context_)) +
                            static_cast<std::size_t>(row) * CGBitmapContextGetBytesPerRow(context_) +
                            static_cast<std::size_t>(x) * 4;
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }
    // Pixels of the region (memory rows) with alpha above `threshold`.
    int coveredIn(int x0, int row0, int x1, int row1, int threshold = 0) const
    {
        int count = 0;
        for (int row = row0; row < row1; ++row)
            for (int x = x0; x < x1; ++x)
                count += at(x, row).a > threshold;
        return count;
    }
    // The smallest box (memory rows) around every pixel with alpha; false when none.
    bool inkBox(int& left, int& top, int& right, int& bottom) const
    {
        const int width = static_cast<int>(CGBitmapContextGetWidth(context_));
        const int height = static_cast<int>(CGBitmapContextGetHeight(context_));
        left = width, top = height, right = -1, bottom = -1;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                if (at(x, row).a > 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, row), bottom = std::max(bottom, row);
                }
        return right >= 0;
    }

private:
    CGContextRef context_;
};

inline bool nearly(Rgba p, Rgba q, int tolerance = 2)
{
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance &&
           std::abs(p.a - q.a) <= tolerance;
}
