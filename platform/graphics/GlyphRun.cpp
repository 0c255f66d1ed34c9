#include "platform/graphics/GlyphRun.h"

#include <cairo.h>

#include <cstddef>

GlyphRun::GlyphRun(cairo_scaled_font_t* font, std::string_view line, CGFloat x, CGFloat y)
{
    static_assert(sizeof(Glyph) == sizeof(cairo_glyph_t) && offsetof(Glyph, index) == offsetof(cairo_glyph_t, index) &&
                      offsetof(Glyph, x) == offsetof(cairo_glyph_t, x) &&
                      offsetof(Glyph, y) == offsetof(cairo_glyph_t, y),
                  "the glyphs are kept as Cairo's records");
    if (!font || line.empty())
        return;
    // A character takes one byte at least, so the buffer is long enough and
    // Cairo writes into it instead of allocating one of its own.
    glyphs_.resize(line.size());
    auto* buffer = reinterpret_cast<cairo_glyph_t*>(glyphs_.data());
    cairo_glyph_t* glyphs = buffer;
    int count = static_cast<int>(glyphs_.size());
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        font, x, y, line.data(), static_cast<int>(line.size()), &glyphs, &count, nullptr, nullptr, nullptr);
    if (status != CAIRO_STATUS_SUCCESS)
        count = 0;
    if (glyphs != buffer) {
        // Cairo may still answer with an array of its own.
        const auto* own = reinterpret_cast<const Glyph*>(glyphs);
        glyphs_.assign(own, own + count);
        cairo_glyph_free(glyphs);
    }
    glyphs_.resize(static_cast<std::size_t>(count));
    if (glyphs_.empty())
        return;
    // As Cairo measures a run: past the last glyph by its advance, from the first.
    cairo_glyph_t last = {glyphs_.back().index, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &last, 1, &extents);
    advance_ = glyphs_.back().x + extents.x_advance - glyphs_.front().x;
}

void GlyphRun::show(cairo_t* cairo) const
{
    if (!glyphs_.empty())
        cairo_show_glyphs(cairo, reinterpret_cast<const cairo_glyph_t*>(glyphs_.data()),
                          static_cast<int>(glyphs_.size()));
}

void GlyphRun::addToPath(cairo_t* cairo) const
{
    if (!glyphs_.empty())
        cairo_glyph_path(cairo, reinterpret_cast<const cairo_glyph_t*>(glyphs_.data()),
                         static_cast<int>(glyphs_.size()));
}
