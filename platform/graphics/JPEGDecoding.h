#pragma once

#include <cstddef>

typedef struct _cairo_surface cairo_surface_t;

// Decodes JPEG bytes into a new ARGB32 surface (opaque); null when the bytes are
// no complete JPEG picture or it is larger than an image may be. Greyscale and
// CMYK pictures come out as RGB.
cairo_surface_t* decodeJPEGSurface(const unsigned char* bytes, std::size_t size);
