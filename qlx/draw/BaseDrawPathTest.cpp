/*
 * Checks paths and styles by drawing into small bitmaps and reading pixels back, or by asking the
 * path for its box and for points inside it. Each test gets a fresh path from the fixture and adds
 * its own shapes. Bitmap rows count from the top while drawing coordinates grow upwards, so in a
 * bitmap 100 high y = 0 falls in row 99.
 */
#include "qlx/draw/BaseDrawPath.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/DrawTestSupport.h"

#include <gtest/gtest.h>

namespace {

class BaseDrawPathTest : public ::testing::Test {
protected:
    // Declared before the path, so the pool is open when the path is made and closes only after
    // TearDown has released it.
    BaseAutoreleasePool pool_;
    BaseDrawPath* path_ = new BaseDrawPath();
    void TearDown() override { BaseObject::release(path_); }
};

TEST_F(BaseDrawPathTest, DefaultStyleStrokesOneUnitSolidInTheContextColour)
{
    DrawingImage bitmap(20, 20);
    auto* style = new BaseStyle();
    // The new style has no colour of its own, so this blue must survive applyToContext.
    CGContextSetRGBStrokeColor(bitmap.context(), 0, 0, 1, 1);
    path_->moveTo(0.0, 10.0);
    path_->lineTo(20.0, 10.0);
    path_->stroke(bitmap.context(), style);
    BaseObject::release(style);
    int first, last;
    EXPECT_EQ(bitmap.pixels().coveredRows(0, 20, first, last), 2) << "a 1-wide line on a pixel edge spans two rows";
    // The line covers y 9.5 to 10.5, half of each row, and half of 255 is about 128.
    EXPECT_NEAR(bitmap.at(5, 9).b, 128, 2);
    EXPECT_EQ(bitmap.at(5, 9).a, bitmap.at(15, 9).a) << "solid";
}

TEST_F(BaseDrawPathTest, ColourAndPatternExcludeEachOther)
{
    auto* style = new BaseStyle();
    auto* image = new BaseImage();
    style->setPatternImage(image);
    style->setColor(BaseColor::whiteColor());
    EXPECT_EQ(style->patternImage(), nullptr);
    EXPECT_NE(style->color(), nullptr);
    // Repeats the switch in the other direction: setting the pattern must drop the colour.
    style->setPatternImage(image);
    EXPECT_EQ(style->color(), nullptr);
    EXPECT_EQ(style->patternImage(), image);
    // A null colour also clears the pattern, leaving the style with neither.
    style->setColor(nullptr);
    EXPECT_EQ(style->color(), nullptr);
    EXPECT_EQ(style->patternImage(), nullptr);
    BaseObject::release(style);
    BaseObject::release(image);
}

TEST_F(BaseDrawPathTest, ClipInsideShowsOnlyTheInnerHalfOfTheStroke)
{
    DrawingImage plain(40, 40), inside(40, 40);
    path_->addRect({10, 10, 20, 20});
    path_->stroke(plain.context(), BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 0, 0, 1), 4, 0));
    // The last argument, 1 here and 0 above, turns on clipping to the inside.
    path_->stroke(inside.context(), BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 0, 0, 1), 4, 1));
    // The left edge x = 10: plain covers 8..12, clipped only 10..12.
    EXPECT_EQ(plain.at(9, 20), kOpaqueRed);
    EXPECT_EQ(plain.at(11, 20), kOpaqueRed);
    EXPECT_EQ(inside.at(9, 20), kClear);
    EXPECT_EQ(inside.at(11, 20), kOpaqueRed);
}

TEST_F(BaseDrawPathTest, DashCountBelowOneDrawsSolid)
{
    DrawingImage bitmap(40, 4);
    auto* style = BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 0, 0, 1), 2, 0);
    const float dash[] = {4, 4};
    // With a count of 0 the array must be ignored; a 4 on, 4 off dash would leave gaps that the
    // loop over all columns finds.
    style->setLineDash(dash, 0);
    path_->moveTo(0.0, 2.0);
    path_->lineTo(40.0, 2.0);
    path_->stroke(bitmap.context(), style);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(bitmap.at(x, 1), kOpaqueRed) << x;
}

TEST_F(BaseDrawPathTest, GradientFillRunsAlongTheAxisAndPaintsNothingBeyond)
{
    DrawingImage bitmap(10, 100);
    auto* gradient = new BaseGradientColor(BaseColor::colorWithRGBA(1, 0, 0, 1), BaseColor::colorWithRGBA(0, 0, 1, 1));
    gradient->setAxis(40, 0); // from y = 0 to y = 80
    auto* style = BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 1, 0, 1), 1, 0);
    style->setGradient(gradient);
    // The style keeps the gradient alive from here on; fill still reads it below.
    BaseObject::release(gradient);
    // Reaches from y = -10 to 100, past both ends of the bitmap, so a clear row can only come from
    // the end of the axis.
    path_->addRect({0, -10, 10, 110});
    path_->fill(bitmap.context(), style);
    EXPECT_TRUE(nearly(bitmap.at(5, 99), kOpaqueRed, 10)) << bitmap.at(5, 99);
    // Row 21 has its centre at y = 78.5, about 98 percent along the axis and so nearly blue. Row
    // 10 lies at 89.5, past the end at 80.
    EXPECT_TRUE(nearly(bitmap.at(5, 21), kOpaqueBlue, 10)) << bitmap.at(5, 21);
    EXPECT_EQ(bitmap.at(5, 10), kClear) << "beyond the axis end";
    EXPECT_EQ(bitmap.at(5, 60).g, 0) << "the style's colour does not paint the area";
}

TEST_F(BaseDrawPathTest, ArcAnglesStartAlongYAndTurnTowardsX)
{
    // A quarter from 0° (+y) to 90° (+x), closed through the centre.
    path_->moveTo(0.0, 0.0);
    path_->addArc(0.0, 0.0, 0.0, 90.0, 10.0, 0);
    path_->closePath();
    // This point is about 5.7 from the centre, within the radius of 10. The next two lie in the
    // neighbouring quadrants, which a wrong start or turn would fill.
    EXPECT_TRUE(path_->containsPoint(4, 4));
    EXPECT_FALSE(path_->containsPoint(-4, 4));
    EXPECT_FALSE(path_->containsPoint(4, -4));
}

TEST_F(BaseDrawPathTest, RoundedRectOfRadiusZeroIsTheRectangleStartingNextToItsCorner)
{
    path_->addRoundedRect({2, 3, 10, 6}, 0);
    const BaseRect box = path_->boundingBox();
    EXPECT_NEAR(box.x, 2, 0.01);
    EXPECT_NEAR(box.y, 3, 0.01);
    EXPECT_NEAR(box.width, 10, 0.01);
    EXPECT_NEAR(box.height, 6, 0.01);
    // The first element is the move to the start of the top edge, so its y is the rectangle's own.
    const auto& first = path_->path()->elements().front();
    EXPECT_EQ(first.points[0].y, 3);
    EXPECT_TRUE(path_->containsPoint(11, 8));

    BaseDrawPath rounded;
    rounded.addRoundedRect({0, 0, 20, 20}, 5);
    // The point is about 6.4 from the arc centre (5, 5), beyond the radius of 5.
    EXPECT_FALSE(rounded.containsPoint(0.5, 0.5)) << "the corner is cut";
    EXPECT_TRUE(rounded.containsPoint(10, 0.5));
}

TEST_F(BaseDrawPathTest, CircleBoundingBoxAndContainment)
{
    path_->addCircle(50, 50, 10);
    const BaseRect box = path_->boundingBox();
    EXPECT_NEAR(box.x, 40, 0.01);
    EXPECT_NEAR(box.width, 20, 0.01);
    EXPECT_TRUE(path_->containsPoint(50, 59));
    // Inside the bounding box, but about 11.3 from the centre.
    EXPECT_FALSE(path_->containsPoint(58, 58));
}

} // namespace
