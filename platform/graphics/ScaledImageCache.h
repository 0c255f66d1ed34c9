#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

// The last few shrunk copies of one picture, by pixel size and filter. A
// picture shown at the same reduced size frame after frame (a map tile) is
// then filtered once and copied after that, instead of filtered every frame.
// Pictures are shared between threads, so the copies are guarded.
class ScaledImageCache {
public:
    // Sizes a picture keeps: a tile whose frame is rounded to whole pixels
    // comes out one pixel wider or taller as the map moves.
    static constexpr std::size_t kSizes = 4;

    ScaledImageCache() = default;
    ~ScaledImageCache();
    ScaledImageCache(const ScaledImageCache&) = delete;
    ScaledImageCache& operator=(const ScaledImageCache&) = delete;

    // The copy of `width` × `height` pixels made with `filter`: `paint` draws
    // it into a clear surface of that size on first request. A new reference
    // (the caller destroys it), so a copy dropped meanwhile stays valid; null
    // when the surface cannot be made.
    cairo_surface_t* copy(int width, int height, int filter, const std::function<void(cairo_t*)>& paint);

private:
    struct Entry {
        int width;
        int height;
        int filter;
        cairo_surface_t* surface;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;  // the most recently used first
};
