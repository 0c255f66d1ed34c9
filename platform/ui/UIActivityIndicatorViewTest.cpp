#include "platform/ui/UIActivityIndicatorView.h"

#include <gtest/gtest.h>

#include "platform/ui/ViewTestSupport.h"

namespace {

TEST(UIActivityIndicatorView, ShowsItsSpokesOnlyWhileAnimating)
{
    auto backdrop = makeRef<UIView>(CGRectMake(0, 0, 60, 60));
    backdrop->setBackgroundColor(UIColor::blackColor());
    auto spinner = makeRef<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->setCenter(CGPointMake(30, 30));
    backdrop->addSubview(spinner);
    auto whiteInRing = [&] {
        return ViewPixels(backdrop.get()).pixels().count(10, 10, 50, 50, [](Rgba p) { return p.r > 128; });
    };
    EXPECT_TRUE(spinner->isHidden()) << "hidden until started";
    EXPECT_EQ(whiteInRing(), 0);

    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_GT(whiteInRing(), 40);
    EXPECT_EQ(ViewPixels(backdrop.get()).at(30, 30).r, 0) << "the centre stays clear";

    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(whiteInRing(), 0) << "a stopped spinner draws nothing";
}

}  // namespace
