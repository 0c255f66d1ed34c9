/*
 * Checks text drawing by measuring strings, drawing them into small bitmaps and examining the
 * covered rows, the colours and the reported diagnostics. The strings come from new and are
 * released at the end of the test that made them. An autorelease pool in the fixture stays open
 * for the whole of each test.
 */
#include "qlx/draw/BaseDrawString.h"

#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/DrawTestSupport.h"

#include <gtest/gtest.h>

namespace {

class BaseDrawStringTest : public ::testing::Test {
protected:
    // Returns a string the caller owns and must release.
    BaseDrawString* make(const char* text, double size = 14)
    {
        return new BaseDrawString(BaseString::stringWithCString(text), BaseFont::helveticaFont(size));
    }
    BaseAutoreleasePool pool_;
};

TEST_F(BaseDrawStringTest, NewStringsFillBlackWithAClearStroke)
{
    auto* s = make("x");
    float r, g, b, a;
    s->fillStyle()->color()->getComponents(&r, &g, &b, &a);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(s->fillStyle()->lineWidth(), 0.0f);
    s->strokeStyle()->color()->getComponents(&r, &g, &b, &a);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(s->strokeStyle()->lineWidth(), 1.0f);
    BaseObject::release(s);
}

TEST_F(BaseDrawStringTest, SizeOfTwoLinesIsTheWiderLineAndTwiceTheHeight)
{
    auto* one = make("short");
    auto* wide = make("a much wider line");
    auto* two = make("short\na much wider line");
    EXPECT_EQ(two->size().width, wide->size().width);
    // Line height is taken from one text and compared with another, so it must not depend on the
    // letters.
    EXPECT_EQ(two->size().height, 2 * one->size().height);
    EXPECT_GT(one->size().height, 0);
    BaseObject::release(one);
    BaseObject::release(wide);
    BaseObject::release(two);
}

TEST_F(BaseDrawStringTest, DrawingInAnImageReadsTheRectangleBottomUp)
{
    DrawingImage bitmap(100, 100);
    auto* s = make("Hg", 12);
    s->drawInImage(bitmap.image(), 10, 10, 80, 20);
    int first, last;
    // Stops here when nothing was drawn, before first and last are compared.
    ASSERT_GT(bitmap.pixels().coveredRows(0, 100, first, last), 0);
    // The rectangle spans y 10 to 30 from the bottom of a 100-row bitmap, which is rows 70 to 89
    // counted from the top.
    EXPECT_GE(first, 70);
    EXPECT_LE(last, 89);
    BaseObject::release(s);
}

TEST_F(BaseDrawStringTest, StrokeWidthSwitchesToOutlinedLettering)
{
    DrawingImage filled(120, 40), outlined(120, 40);
    auto* s = make("OO", 24);
    s->drawInImage(filled.image(), 0, 0, 120, 40);
    s->setStrokeColor(BaseColor::colorWithRGBA(1, 0, 0, 1), 2);
    s->drawInImage(outlined.image(), 0, 0, 120, 40);
    // The fill is black, with a red component of 0, so a value above 200 can only come from the
    // red stroke.
    int redPixels = 0;
    for (int row = 0; row < 40; ++row)
        for (int x = 0; x < 120; ++x)
            redPixels += outlined.at(x, row).r > 200;
    EXPECT_GT(redPixels, 20);
    for (int row = 0; row < 40; ++row)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(filled.at(x, row).r, 0);
    BaseObject::release(s);
}

TEST_F(BaseDrawStringTest, MissingFillColourDrawsTransparentAndSaysSo)
{
    DrawingImage bitmap(60, 30);
    auto* s = make("Missing");
    s->setFillColor(nullptr);
    // Made just before the draw, so the single record expected below belongs to drawing and not to
    // setFillColor().
    CapturingDiagnostics diagnostics;
    s->drawInImage(bitmap.image(), 0, 0, 60, 30);
    const auto records = diagnostics.records();
    ASSERT_EQ(records.size(), 1u) << diagnostics.text();
    EXPECT_EQ(records[0].level, Diagnostics::Level::info);
    EXPECT_EQ(records[0].area, "qlx.draw");
    EXPECT_EQ(records[0].message, "Invalid fill color in style");
    int first, last;
    EXPECT_EQ(bitmap.pixels().coveredRows(0, 60, first, last), 0);
    BaseObject::release(s);
}

TEST_F(BaseDrawStringTest, UnknownFontMeasuresNothingAndIsAskedForAgain)
{
    auto* font = new BaseFont(BaseString::stringWithCString("No Such Face"), 12);
    EXPECT_EQ(font->uiFont(), nullptr);
    // A failed lookup leaves the font's field null, so this call goes to the platform again and
    // must fail the same way.
    EXPECT_EQ(font->uiFont(), nullptr);
    auto* s = new BaseDrawString(BaseString::stringWithCString("text"), font);
    EXPECT_EQ(s->size().width, 0);
    BaseObject::release(s);
    BaseObject::release(font);
}

} // namespace
