/*
 * Checks that the shared controller stays one object and that updateSize changes its view's size
 * but not its origin. The instance lasts for the process, so the frame and mode set here remain
 * afterwards.
 */
#include "app/terrain/ZR3DViewController.h"

#include <gtest/gtest.h>

namespace {

TEST(ZR3DViewControllerTest, TheSharedScreenShowsTheGLViewWhichKeepsItsOriginWhenResized)
{
    ZR3DViewController* screen = ZR3DViewController::sharedController();
    ASSERT_EQ(ZR3DViewController::sharedController(), screen);
    EXPECT_EQ(screen->title()->text(), "3D View");
    EAGLView* view = screen->glView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(screen->view(), view);

    view->setFrame(CGRectMake(12, 34, 300, 200));
    view->updateSize(640, 640);
    EXPECT_EQ(view->frame(), CGRectMake(12, 34, 640, 640));
    view->Set2DQvkElv();
    EXPECT_TRUE(view->isInElevationImageMode());
}

}  // namespace
