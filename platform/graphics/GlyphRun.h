#pragma once

#include "platform/graphics/CGGeometry.h"

#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

// One line of valid UTF-8 turned into a font's glyphs once, placed along the
// baseline from an origin as Cairo places shown text, with the line's
// advance: measuring and drawing a label read the text once.
class GlyphRun {
public:
    GlyphRun(cairo_scaled_font_t* font, std::string_view line, CGFloat x = 0, CGFloat y = 0);

    // The pen's travel from the first glyph's origin past the last glyph.
    CGFloat advance() const { return advance_; }
    // Paints the glyphs with the context's current source and font.
    void show(cairo_t* cairo) const;
    // Adds the glyphs' outlines to the context's current path.
    void addToPath(cairo_t* cairo) const;

private:
    // Cairo's glyph record, which the header cannot name.
    struct Glyph {
        unsigned long index;
        double x, y;
    };

    std::vector<Glyph> glyphs_;
    CGFloat advance_ = 0;
};
