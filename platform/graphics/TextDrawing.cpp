#include "platform/graphics/TextDrawing.h"

#include "platform/graphics/GlyphRun.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Cairo puts a context in a lasting error state on invalid UTF-8: every
// invalid byte becomes U+FFFD first.
std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size() && lead != 0;
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (valid && length > 1) {
            char32_t code = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

// Greedy word wrap: a word that alone passes the width keeps a line of its own.
std::vector<std::string> wrap(const std::string& line, CTFontRef font, CGFloat width)
{
    std::vector<std::string> out;
    std::string current;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string word = line.substr(start, end - start);
        const std::string candidate = current.empty() ? word : current + " " + word;
        if (!current.empty() && font->advance(candidate) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        start = end + 1;
    }
    out.push_back(current);
    return out;
}

// Byte offsets where the characters of valid UTF-8 start, and its end.
std::vector<std::size_t> characterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// The line keeping `kept` of its characters around the ellipsis.
std::string ellipsized(const std::string& line, const std::vector<std::size_t>& starts, std::size_t kept,
                       TextLineBreakMode mode)
{
    static const std::string ellipsis = "\xE2\x80\xA6"; // …
    const std::size_t count = starts.size() - 1;
    const std::size_t head = mode == kTextLineBreakTailTruncation  ? kept
                             : mode == kTextLineBreakHeadTruncation ? 0
                                                                    : (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return line.substr(0, starts[head]) + ellipsis + line.substr(starts[count - tail]);
}

// The line, valid already, as a truncating mode shows it in the width.
std::string truncatedValidLine(std::string line, CTFontRef font, CGFloat width, TextLineBreakMode lineBreakMode)
{
    const bool truncates = lineBreakMode == kTextLineBreakHeadTruncation ||
                           lineBreakMode == kTextLineBreakTailTruncation ||
                           lineBreakMode == kTextLineBreakMiddleTruncation;
    if (!font || !truncates || font->advance(line) <= width)
        return line;
    const std::vector<std::size_t> starts = characterStarts(line);
    // The advance grows with the characters kept: the most that fit are
    // found by halving.
    std::size_t low = 0;
    std::size_t high = starts.size() - 2;
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (font->advance(ellipsized(line, starts, middle, lineBreakMode)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return ellipsized(line, starts, low, lineBreakMode);
}

// Drawing's font settings, made once: unhinted, as the font measures.
const cairo_font_options_t* unhintedOptions()
{
    static const cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        return o;
    }();
    return options;
}

// Whether the context's font has the font's size in device space, at most
// mirrored: then its glyphs advance exactly as the font measures them.
bool sameSize(cairo_scaled_font_t* drawn, CTFontRef font)
{
    cairo_matrix_t scale;
    cairo_scaled_font_get_scale_matrix(drawn, &scale);
    return scale.xy == 0 && scale.yx == 0 && std::abs(scale.xx) == font->size() && std::abs(scale.yy) == font->size();
}

void paintLine(CGContextRef c, const GlyphRun& run)
{
    cairo_t* cairo = c->cairo();
    cairo_new_path(cairo);
    const CGContext::State& state = c->state();
    // A clear stroke over normal blending paints nothing: such text draws as
    // plain filled glyphs, exactly like fill mode.
    const bool clearStroke = !state.stroke.pattern && state.stroke.rgba[3] == 0 && state.blendMode == kCGBlendModeNormal;
    const CGTextDrawingMode mode =
        state.textDrawingMode == kCGTextFillStroke && clearStroke ? kCGTextFill : state.textDrawingMode;
    switch (mode) {
    case kCGTextFill:
        c->prepareFill();
        run.show(cairo);
        break;
    case kCGTextStroke:
        run.addToPath(cairo);
        c->prepareStroke();
        cairo_stroke(cairo);
        break;
    case kCGTextFillStroke:
        run.addToPath(cairo);
        c->prepareFill();
        cairo_fill_preserve(cairo);
        c->prepareStroke();
        cairo_stroke(cairo);
        break;
    case kCGTextInvisible: break;
    }
    cairo_new_path(cairo);
}

} // namespace

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

CGSize textLineSize(std::string_view line, CTFontRef font)
{
    if (!font)
        return {0, 0};
    return {std::ceil(font->advance(validUtf8(line))), std::ceil(font->lineHeight())};
}

std::string truncatedLine(std::string_view text, CTFontRef font, CGFloat width, TextLineBreakMode lineBreakMode)
{
    return truncatedValidLine(validUtf8(text), font, width, lineBreakMode);
}

CGSize drawTextInRect(CGContextRef c, std::string_view text, CTFontRef font, CGRect rect,
                      TextLineBreakMode lineBreakMode, TextAlignment alignment)
{
    if (!c || !font)
        return {0, 0};
    const bool wraps = lineBreakMode == kTextLineBreakWordWrap || lineBreakMode == kTextLineBreakCharacterWrap;
    std::vector<std::string> lines;
    for (std::string& line : splitLines(validUtf8(text))) {
        if (!wraps) {
            lines.push_back(truncatedValidLine(std::move(line), font, rect.size.width, lineBreakMode));
            continue;
        }
        for (std::string& piece : wrap(line, font, rect.size.width))
            lines.push_back(std::move(piece));
    }

    c->saveState();
    c->clipToRect(rect);
    cairo_t* cairo = c->cairo();
    cairo_set_font_face(cairo, font->face());
    cairo_set_font_size(cairo, font->size());
    cairo_set_font_options(cairo, unhintedOptions());
    // Lines are laid out in the font the context draws with, from where they
    // start. A left-aligned line is measured by that same layout, unless the
    // CTM scales the font, which can change its advances in the last bits:
    // the font's own measure places and sizes lines then, as it measures.
    cairo_scaled_font_t* drawn = cairo_get_scaled_font(cairo);
    const bool measuresAsDrawn = sameSize(drawn, font);

    const CGFloat lineHeight = font->lineHeight();
    CGFloat width = 0;
    CGFloat y = rect.origin.y;
    for (const std::string& line : lines) {
        // Whole lines only, but the first always.
        if (y > rect.origin.y && y + lineHeight > rect.origin.y + rect.size.height)
            break;
        const bool left = alignment != kTextAlignmentCenter && alignment != kTextAlignmentRight;
        const CGFloat measured = left && measuresAsDrawn ? 0 : font->advance(line);
        CGFloat x = rect.origin.x;
        if (alignment == kTextAlignmentCenter)
            x += (rect.size.width - measured) / 2;
        else if (alignment == kTextAlignmentRight)
            x += rect.size.width - measured;
        // Cairo keeps the pen in fixed point: the line starts where shown
        // text would, at the pen rounded so.
        cairo_move_to(cairo, x, y + font->ascent());
        CGFloat penX = x, penY = y;
        cairo_get_current_point(cairo, &penX, &penY);
        const GlyphRun run(drawn, line, penX, penY);
        const CGFloat advance = left && measuresAsDrawn ? run.advance() : measured;
        paintLine(c, run);
        width = std::max(width, std::min(advance, rect.size.width));
        y += lineHeight;
    }
    c->restoreState();
    return {std::ceil(width), std::ceil(y - rect.origin.y)};
}
