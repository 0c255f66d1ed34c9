#include "platform/graphics/TextDrawing.h"

#include "platform/testing/TestBitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class TextDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(font_, nullptr); }
    void TearDown() override { CTFontRelease(font_); }
    CTFontRef font_ = CTFontCreateWithName("Helvetica", 20);
};

TEST(CTFontTest, PlatformNamesMapToInstalledFacesAndUnknownNamesToNone)
{
    for (const char* name : {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Futura-CondensedExtraBold", "DejaVu Sans"}) {
        CTFontRef font = CTFontCreateWithName(name, 12);
        EXPECT_NE(font, nullptr) << name;
        EXPECT_EQ(CTFontGetSize(font), 12);
        CTFontRelease(font);
    }
    EXPECT_EQ(CTFontCreateWithName("No Such Face", 12), nullptr);
    EXPECT_EQ(CTFontCreateWithName("Helvetica", 0), nullptr);
}

TEST(CTFontTest, BoldIsWiderThanRegular)
{
    CTFontRef regular = CTFontCreateSystemFont(15, false);
    CTFontRef bold = CTFontCreateSystemFont(15, true);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_GT(textLineSize("Wide Words", bold).width, textLineSize("Wide Words", regular).width);
    CTFontRelease(regular);
    CTFontRelease(bold);
}

// An upright stroke leans in the oblique face: its ink is wider than upright.
TEST(CTFontTest, ObliqueLeansTheUprights)
{
    auto inkWidth = [](const char* name) {
        CTFontRef font = CTFontCreateWithName(name, 40);
        EXPECT_NE(font, nullptr) << name;
        TestBitmap bitmap(80, 80);
        drawTextInRect(bitmap.context(), "l", font, CGRectMake(10, 10, 60, 60), kTextLineBreakClip, kTextAlignmentLeft);
        CTFontRelease(font);
        int left = 0, top = 0, right = 0, bottom = 0;
        EXPECT_TRUE(bitmap.pixels().inkBox(left, top, right, bottom)) << name;
        return right - left;
    };
    EXPECT_GT(inkWidth("Helvetica-Oblique"), inkWidth("Helvetica") + 4);
}

TEST_F(TextDrawingTest, SizeGrowsWithTheTextAndHasTheLineHeight)
{
    const CGSize one = textLineSize("A", font_);
    const CGSize three = textLineSize("AAA", font_);
    EXPECT_GT(one.width, 5);
    EXPECT_NEAR(three.width, 3 * one.width, 3);
    EXPECT_EQ(one.height, three.height);
    EXPECT_GE(one.height, 20);
    EXPECT_EQ(textLineSize("", font_).width, 0);
}

// Drawn top-down, as views draw: the ink lies inside the measured box at the
// drawing point.
TEST_F(TextDrawingTest, DrawnInkLiesWithinTheMeasuredSize)
{
    TestBitmap bitmap(200, 60);
    CGContextTranslateCTM(bitmap.context(), 0, 60);
    CGContextScaleCTM(bitmap.context(), 1, -1);
    const CGSize size = textLineSize("Pelindor Hg", font_);
    const CGSize drawn = drawTextInRect(bitmap.context(), "Pelindor Hg", font_, CGRectMake(10, 10, 180, 40),
                                        kTextLineBreakClip, kTextAlignmentLeft);
    EXPECT_EQ(drawn.width, size.width);
    int left, top, right, bottom;
    ASSERT_TRUE(bitmap.pixels().inkBox(left, top, right, bottom));
    EXPECT_GE(left, 10);
    EXPECT_LE(right, 10 + size.width);
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 10 + size.height);
    EXPECT_GT(right - left, size.width * 0.8) << "the ink spans about the measured width";
    EXPECT_EQ(bitmap.at(5, 5), kClear);
}

TEST_F(TextDrawingTest, YUpContextShowsTheLinesAdvancingDownwardInMemory)
{
    TestBitmap bitmap(100, 100);
    drawTextInRect(bitmap.context(), "Ab", font_, CGRectMake(0, 0, 100, 30), kTextLineBreakClip, kTextAlignmentLeft);
    // User y 0..30 is memory rows 70..99.
    EXPECT_GT(bitmap.pixels().coveredIn(0, 70, 100, 100), 0);
    EXPECT_EQ(bitmap.pixels().coveredIn(0, 0, 100, 70), 0);
}

TEST_F(TextDrawingTest, WordWrapBreaksBetweenWordsAndClipKeepsOneLine)
{
    TestBitmap wrapped(80, 100);
    TestBitmap clipped(80, 100);
    for (TestBitmap* b : {&wrapped, &clipped}) {
        CGContextTranslateCTM(b->context(), 0, 100);
        CGContextScaleCTM(b->context(), 1, -1);
    }
    const char* text = "wide words wrap";
    const CGSize w = drawTextInRect(wrapped.context(), text, font_, CGRectMake(0, 0, 80, 100), kTextLineBreakWordWrap,
                                    kTextAlignmentLeft);
    const CGSize c = drawTextInRect(clipped.context(), text, font_, CGRectMake(0, 0, 80, 100), kTextLineBreakClip,
                                    kTextAlignmentLeft);
    EXPECT_GE(w.height, 2 * textLineSize("w", font_).height);
    EXPECT_EQ(c.height, textLineSize("w", font_).height);
    EXPECT_GT(wrapped.pixels().coveredIn(0, 30, 80, 100), 0);
    EXPECT_EQ(clipped.pixels().coveredIn(0, 30, 80, 100), 0);
}

TEST_F(TextDrawingTest, CentredTextSitsInTheMiddle)
{
    TestBitmap bitmap(200, 40);
    drawTextInRect(bitmap.context(), "II", font_, CGRectMake(0, 0, 200, 40), kTextLineBreakClip,
                   kTextAlignmentCenter);
    int left, top, right, bottom;
    ASSERT_TRUE(bitmap.pixels().inkBox(left, top, right, bottom));
    EXPECT_NEAR((left + right) / 2.0, 100, 3);
}

TEST_F(TextDrawingTest, ClearStrokeInFillAndStrokeModeLeavesTheFillAlone)
{
    TestBitmap filled(100, 40);
    TestBitmap both(100, 40);
    CGContextSetRGBStrokeColor(both.context(), 0, 0, 0, 0);
    CGContextSetTextDrawingMode(both.context(), kCGTextFillStroke);
    for (TestBitmap* b : {&filled, &both})
        drawTextInRect(b->context(), "Mw", font_, CGRectMake(0, 0, 100, 40), kTextLineBreakClip, kTextAlignmentLeft);
    EXPECT_EQ(filled.pixels().coveredIn(0, 0, 100, 40, 128), both.pixels().coveredIn(0, 0, 100, 40, 128));
}

TEST_F(TextDrawingTest, InvalidUtf8DrawsAndLeavesTheContextUsable)
{
    TestBitmap bitmap(100, 40);
    const CGSize size = textLineSize("A\xFF\xC3", font_);
    EXPECT_GT(size.width, textLineSize("A", font_).width);
    drawTextInRect(bitmap.context(), "A\xFF\xC3", font_, CGRectMake(0, 0, 100, 40), kTextLineBreakClip,
                   kTextAlignmentLeft);
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextFillRect(bitmap.context(), CGRectMake(90, 0, 10, 10));
    EXPECT_EQ(bitmap.at(95, 35), kOpaqueRed);
}

// The advance is Cairo's own measure of the whole line, to the last bit.
TEST(CTFontTest, AdvanceIsCairosMeasureOfTheLine)
{
    CTFontRef font = CTFontCreateWithName("Helvetica", 13);
    ASSERT_NE(font, nullptr);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, 13, 13);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(font->face(), &size, &identity, options);
    for (const char* line : {"", "A", "LS07 1207", "A\xC3\xA9rodrome", "\xE2\x80\xA6", "fi ff", "\xF0\x9F\x9B\xA9"}) {
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(scaled, line, &extents);
        EXPECT_EQ(font->advance(line), extents.x_advance) << line;
    }
    cairo_scaled_font_destroy(scaled);
    cairo_font_options_destroy(options);
    CTFontRelease(font);
}

// The lines as a plain Cairo user draws them: the font set on the context,
// each line placed by the font's measure and shown from its pen position, in
// a clip. Pixels as RGBA, row 0 at the top.
std::vector<Rgba> drawnByCairo(int width, int height, const CGAffineTransform& ctm, CTFontRef font,
                               const std::vector<std::string>& lines, CGRect rect, TextAlignment alignment,
                               bool outlined)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    const cairo_matrix_t base = {1, 0, 0, -1, 0, static_cast<double>(height)};
    const cairo_matrix_t user = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty};
    cairo_set_matrix(cairo, &base);
    cairo_transform(cairo, &user);
    cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cairo);
    cairo_set_font_face(cairo, font->face());
    cairo_set_font_size(cairo, font->size());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgba(cairo, 0, 0, 0, 1);
    CGFloat y = rect.origin.y;
    for (const std::string& line : lines) {
        const CGFloat spare = rect.size.width - font->advance(line);
        const CGFloat x = rect.origin.x + (alignment == kTextAlignmentCenter  ? spare / 2
                                           : alignment == kTextAlignmentRight ? spare
                                                                              : 0);
        cairo_move_to(cairo, x, y + font->ascent());
        if (outlined) {
            cairo_text_path(cairo, line.c_str());
            cairo_fill_preserve(cairo);
            cairo_set_source_rgba(cairo, 1, 0, 0, 1);
            cairo_set_line_width(cairo, 1);
            cairo_stroke(cairo);
            cairo_set_source_rgba(cairo, 0, 0, 0, 1);
        } else {
            cairo_show_text(cairo, line.c_str());
        }
        y += font->lineHeight();
    }
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    std::vector<Rgba> pixels;
    const auto* data = cairo_image_surface_get_data(surface);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            std::memcpy(&p, data + row * cairo_image_surface_get_stride(surface) + x * 4, 4);
            pixels.push_back({uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        }
    cairo_surface_destroy(surface);
    return pixels;
}

// Drawn text is pixel for pixel what Cairo shows for the same lines: in a
// y-up bitmap, flipped as views draw, at twice the scale, aligned, outlined.
TEST_F(TextDrawingTest, LinesDrawAsCairoShowsThem)
{
    struct Case {
        const char* what;
        CGAffineTransform ctm;
        TextAlignment alignment;
        bool outlined;
    };
    const Case cases[] = {
        {"y up", CGAffineTransformIdentity, kTextAlignmentLeft, false},
        {"flipped", CGAffineTransformMake(1, 0, 0, -1, 0, 90), kTextAlignmentLeft, false},
        {"flipped at scale 2", CGAffineTransformMake(2, 0, 0, -2, 0, 90), kTextAlignmentLeft, false},
        {"shifted a fraction", CGAffineTransformMake(1, 0, 0, -1, 0.37, 90.61), kTextAlignmentLeft, false},
        {"centred", CGAffineTransformMake(1, 0, 0, -1, 0, 90), kTextAlignmentCenter, false},
        {"right at scale 2", CGAffineTransformMake(2, 0, 0, -2, 0, 90), kTextAlignmentRight, false},
        {"outlined, centred", CGAffineTransformMake(1, 0, 0, -1, 0, 90), kTextAlignmentCenter, true},
        {"outlined, centred at scale 2", CGAffineTransformMake(2, 0, 0, -2, 0, 90), kTextAlignmentCenter, true},
    };
    const CGRect rect = CGRectMake(3.5, 4, 150, 60);
    for (const Case& c : cases) {
        TestBitmap bitmap(320, 90);
        CGContextConcatCTM(bitmap.context(), c.ctm);
        if (c.outlined) {
            CGContextSetTextDrawingMode(bitmap.context(), kCGTextFillStroke);
            CGContextSetRGBStrokeColor(bitmap.context(), 1, 0, 0, 1);
        }
        drawTextInRect(bitmap.context(), "Pelindor 1207\n\xC3\x89tape Hg", font_, rect, kTextLineBreakClip,
                       c.alignment);
        const std::vector<Rgba> expected =
            drawnByCairo(320, 90, c.ctm, font_, {"Pelindor 1207", "\xC3\x89tape Hg"}, rect, c.alignment, c.outlined);
        int differing = 0, inked = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 320; ++x) {
                differing += bitmap.at(x, y) == expected[static_cast<std::size_t>(y * 320 + x)] ? 0 : 1;
                inked += bitmap.at(x, y).a > 0 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0) << c.what;
        EXPECT_GT(inked, 200) << c.what;
    }
}

} // namespace

// A line too wide for its rectangle gives way to "…" where its mode says,
// keeping as many whole characters as fit; the modes that don't truncate,
// and lines that fit, stay as they are.
TEST_F(TextDrawingTest, TruncatingModesShortenWideLinesWithAnEllipsis)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string line = "Aérodrome de Saint-Étienne-Bouthéon";
    const CGFloat width = textLineSize(line, font_).width / 2;
    struct Case {
        TextLineBreakMode mode;
        bool keepsHead;
        bool keepsTail;
    };
    for (const Case& c : {Case{kTextLineBreakTailTruncation, true, false}, Case{kTextLineBreakHeadTruncation, false, true},
                          Case{kTextLineBreakMiddleTruncation, true, true}}) {
        const std::string shown = truncatedLine(line, font_, width, c.mode);
        SCOPED_TRACE(shown);
        const std::size_t at = shown.find(ellipsis);
        ASSERT_NE(at, std::string::npos);
        EXPECT_LE(textLineSize(shown, font_).width, std::ceil(width));
        const std::string head = shown.substr(0, at);
        const std::string tail = shown.substr(at + ellipsis.size());
        EXPECT_EQ(line.compare(0, head.size(), head), 0);
        EXPECT_EQ(line.compare(line.size() - tail.size(), tail.size(), tail), 0);
        EXPECT_EQ(!head.empty(), c.keepsHead);
        EXPECT_EQ(!tail.empty(), c.keepsTail);
        // As many characters as fit: less than the widest one is left over.
        EXPECT_GT(textLineSize(shown, font_).width, width - textLineSize("W", font_).width - 1);
    }
    EXPECT_EQ(truncatedLine(line, font_, width, kTextLineBreakClip), line);
    EXPECT_EQ(truncatedLine(line, font_, width, kTextLineBreakWordWrap), line);
    EXPECT_EQ(truncatedLine("LFPG", font_, width, kTextLineBreakTailTruncation), "LFPG");
    EXPECT_EQ(truncatedLine(line, font_, 1, kTextLineBreakTailTruncation), ellipsis);
}

// Drawn right-aligned, a truncated line keeps its start in view.
TEST_F(TextDrawingTest, RightAlignedWideLineKeepsItsStartInTheRectangle)
{
    TestBitmap bitmap(200, 40);
    drawTextInRect(bitmap.context(), "A remark far longer than its label can show", font_, CGRectMake(20, 5, 160, 30),
                   kTextLineBreakTailTruncation, kTextAlignmentRight);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(bitmap.pixels().inkBox(left, top, right, bottom));
    EXPECT_LE(left, 24);
}
