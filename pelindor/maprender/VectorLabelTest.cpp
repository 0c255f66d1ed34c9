/*
 * Checks the two label pictures by measuring the text separately and then probing pixels at
 * positions worked out from that size. The tests of VectorLabel look at the pointer's side, the
 * margins and the fill; those of DropLabel look at the layers from the edge inwards and at the
 * glyphs. An autorelease pool opens each test, because the labels and strings are autoreleased.
 */
#include "pelindor/maprender/VectorLabel.h"

#include <gtest/gtest.h>

#include "pelindor/maprender/DropLabel.h"
#include "pelindor/maprender/LabelTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"

namespace {

// Measures with the same Helvetica font that VectorLabel uses, so the expected sizes follow the
// installed font and are not fixed numbers.
BaseSize textSize(const char* text, double fontSize)
{
    auto* string = BaseObject::autorelease(
        new BaseDrawString(BaseString::stringWithCString(text), BaseFont::helveticaFont(fontSize)));
    return string->size();
}

TEST(VectorLabelTest, TheBoxPointsEastOrIsTurnedHalfRound)
{
    BaseAutoreleasePool pool;
    const BaseSize size = textSize("EDDS 12", 14);
    // Cutting off the fraction before adding the margin gives the same result as the constructor's
    // cut after it: 51.7 gives 51 + 20 = 71 either way.
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    for (const int direction : {0, 1}) {
        auto* label = BaseObject::autorelease(new VectorLabel(BaseString::stringWithCString("EDDS 12"), direction, 14, nullptr));
        ASSERT_EQ(static_cast<int>(label->width()), w + 20) << direction;
        ASSERT_EQ(static_cast<int>(label->height()), h + 8) << direction;
        LabelPicture picture(label);
        const int middle = picture.height() / 2;
        // Flag 0: tip at 10 + w + 9; flag 1: tip at 10, which the half turn takes to width − 10.
        const int tip = direction == 0 ? w + 19 : picture.width() - 10;
        EXPECT_GT(picture.darkIn(tip - 2, middle - 2, tip + 2, middle + 2), 0) << direction;
        // Column 2 lies in the 10 point margin left of the box for flag 0; column width − 2 lies
        // right of the turned tip for flag 1.
        EXPECT_EQ(picture.at(direction == 0 ? 2 : picture.width() - 2, middle).a, 0) << "beyond the tip " << direction;
        EXPECT_EQ(picture.at(picture.width() / 2, 1).a, 0) << "below the box " << direction;
        // White box, black text inside it.
        EXPECT_GT(picture.count(10, 4, w + 10, h + 4, {255, 255, 255, 255}), w * h / 3) << "white box " << direction;
        // Inset by 5 columns and 2 rows from the flag 0 box, so that its straight edges are not
        // counted as text.
        EXPECT_GT(picture.darkIn(15, 6, w + 5, h + 2), 10) << direction;
    }
}

TEST(VectorLabelTest, TheFillColourIsUsed)
{
    BaseAutoreleasePool pool;
    auto* label = BaseObject::autorelease(
        new VectorLabel(BaseString::stringWithCString("A"), 0, 14, BaseColor::colorWithRGBA(1, 1, 0, 1)));
    LabelPicture picture(label);
    // The box's corner is at (10, 4), so this pixel is just past the half point of outline inside
    // the edge.
    EXPECT_TRUE(nearly(picture.at(11, 6), {255, 255, 0, 255}, 2)) << picture.at(11, 6);
}

TEST(DropLabelTest, ABoxWithATipAboveAndAHaloAround)
{
    BaseAutoreleasePool pool;
    const BaseSize size = textSize("27", 36);
    auto* label = BaseObject::autorelease(new DropLabel(BaseString::stringWithCString("27"), 36, nullptr, nullptr, false));
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    ASSERT_EQ(static_cast<int>(label->width()), w + 20);
    ASSERT_EQ(static_cast<int>(label->height()), h + 20);
    LabelPicture picture(label);
    const int middle = picture.height() / 2;
    // Rows count upwards from the bottom, so the tip is looked for in the last three rows of a
    // picture h + 20 high.
    EXPECT_GT(picture.darkIn(picture.width() / 2 - 2, h + 17, picture.width() / 2 + 3, h + 20), 0) << "tip apex at the top";
    // Read inwards at half height: clear at column 1, halo at column 4, dark outline from column
    // 5.
    EXPECT_EQ(picture.at(1, middle).a, 0);
    EXPECT_TRUE(nearly(picture.at(4, middle), {255, 255, 255, 255}, 3)) << "halo " << picture.at(4, middle);
    EXPECT_GT(picture.darkIn(5, middle - 2, 8, middle + 2), 0) << "outline";
}

TEST(DropLabelTest, TextsAreDrawnAsTheirOwnGlyphs)
{
    BaseAutoreleasePool pool;
    // Boxes in place of glyphs would look the same for any two texts of two characters.
    auto* ones = BaseObject::autorelease(new DropLabel(BaseString::stringWithCString("11"), 36, nullptr, nullptr, false));
    auto* eights = BaseObject::autorelease(new DropLabel(BaseString::stringWithCString("88"), 36, nullptr, nullptr, false));
    LabelPicture first(ones), second(eights);
    // The inset of 10 leaves the side outlines, found at columns 5 to 8 above, out of the ink
    // count.
    const int inkOnes = first.darkIn(10, 10, first.width() - 10, first.height() - 10);
    const int inkEights = second.darkIn(10, 10, second.width() - 10, second.height() - 10);
    EXPECT_GT(inkOnes, 50);
    // With 100 dark pixels for "11", "88" needs more than 150; two identical boxes would come out
    // equal and fail.
    EXPECT_GT(inkEights, inkOnes * 3 / 2) << inkOnes << " against " << inkEights;
}

} // namespace
