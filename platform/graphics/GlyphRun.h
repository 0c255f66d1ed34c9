#pragma once

#include "platform/graphics/CGGeometry.h"

#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

// One line of valid UTF-8 turned into a font's glyphs once: placed along the
// baseline from the origin, with the line's advance, then moved to where it
// is drawn. Measuring and drawing a label thus read the text once.
class GlyphRun {
public:
    GlyphRun(cairo_scaled_font_t* font, std::string_view line);

    // The pen's travel from the first glyph's origin past the last glyph.
    CGFloat advance() const { return advance_; }
    // Places the line's origin at (x, y).
    void moveTo(CGFloat x, CGFloat y);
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
    CGFloat x_ = 0, y_ = 0;
};
