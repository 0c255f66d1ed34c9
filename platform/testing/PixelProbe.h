// Reads an RGBA picture in memory (header only): pixels by (x, y) from the
// top left, and what a region of it holds. It owns nothing; whoever owns the
// pixels hands one out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/testing/Rgba.h"

class PixelProbe {
public:
    // Rows of `width` RGBA pixels, `bytesPerRow` apart, the top row first.
    PixelProbe(const uint8_t* data, int width, int height, std::size_t bytesPerRow)
        : data_(data), width_(width), height_(height), bytesPerRow_(bytesPerRow)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const
    {
        const uint8_t* p = data_ + static_cast<std::size_t>(y) * bytesPerRow_ + static_cast<std::size_t>(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Regions run from (x0, y0) up to, not including, (x1, y1).
    // The pixels of the region that pass the test.
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const
    {
        int found = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                found += test(at(x, y)) ? 1 : 0;
        return found;
    }
    // Whether any pixel of the region is `colour`, within `tolerance` steps.
    bool contains(int x0, int y0, int x1, int y1, Rgba colour, int tolerance = 2) const
    {
        return count(x0, y0, x1, y1, [&](Rgba p) { return nearly(p, colour, tolerance); }) > 0;
    }
    // The pixels of the region with alpha above `threshold`.
    int coveredIn(int x0, int y0, int x1, int y1, int threshold = 0) const
    {
        return count(x0, y0, x1, y1, [threshold](Rgba p) { return p.a > threshold; });
    }
    // The smallest box (inclusive) around the pixels of the region that pass
    // the test; false when none does.
    template <class Test>
    bool box(int x0, int y0, int x1, int y1, Test test, int& left, int& top, int& right, int& bottom) const
    {
        left = x1, top = y1, right = -1, bottom = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(at(x, y))) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return right >= 0;
    }
    // The smallest box around every pixel with alpha; false when none.
    bool inkBox(int& left, int& top, int& right, int& bottom) const
    {
        return box(0, 0, width_, height_, [](Rgba p) { return p.a > 0; }, left, top, right, bottom);
    }
    // The first and last rows with alpha between columns x0 and x1, and how
    // many rows that spans (0, with both -1, when none).
    int coveredRows(int x0, int x1, int& first, int& last) const
    {
        int left = 0, right = 0;
        if (!box(x0, 0, x1, height_, [](Rgba p) { return p.a > 0; }, left, first, right, last)) {
            first = last = -1;
            return 0;
        }
        return last - first + 1;
    }

private:
    const uint8_t* data_;
    int width_;
    int height_;
    std::size_t bytesPerRow_;
};
