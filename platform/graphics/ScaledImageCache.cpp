/*
 * Serves copies from a list ordered by last use: a hit moves to the front, a miss is painted and
 * may push out the last entry.
 */
#include "platform/graphics/ScaledImageCache.h"

#include <cairo.h>

#include <algorithm>

ScaledImageCache::~ScaledImageCache()
{
    for (const Entry& entry : entries_)
        cairo_surface_destroy(entry.surface);
}

cairo_surface_t* ScaledImageCache::copy(int width, int height, int filter, const std::function<void(cairo_t*)>& paint)
{
    // Held while painting too, so a second thread wanting the same copy waits for it; `paint` must
    // not call back into this cache.
    std::lock_guard lock(mutex_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.width == width && entry.height == height && entry.filter == filter;
    });
    if (found == entries_.end()) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_t* cairo = cairo_create(surface);
        paint(cairo);
        cairo_destroy(cairo);
        cairo_surface_flush(surface);
        if (entries_.size() == kSizes) {
            cairo_surface_destroy(entries_.back().surface);
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), {width, height, filter, surface});
    } else {
        // Brings the found entry to the front and keeps the others in order.
        std::rotate(entries_.begin(), found, found + 1);
    }
    return cairo_surface_reference(entries_.front().surface);
}
