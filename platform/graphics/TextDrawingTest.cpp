#include "platform/graphics/TextDrawing.h"

#include "platform/testing/TestBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
