#include "platform/ui/UIStoryboard.h"

#include <gtest/gtest.h>

namespace {

class Scene : public UIViewController {};

TEST(UIStoryboardTest, MakesRegisteredScreensAndCellsByIdentifier)
{
    UIStoryboard* storyboard = UIStoryboard::storyboardWithName("StoryboardTest");
    EXPECT_EQ(UIStoryboard::storyboardWithName("StoryboardTest"), storyboard);
    EXPECT_NE(UIStoryboard::storyboardWithName("OtherStoryboardTest"), storyboard);
    EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("scene"), nullptr);
    EXPECT_EQ(storyboard->dequeueReusableCellWithIdentifier("Cell", nullptr), nullptr);

    storyboard->registerViewController("scene", [] { return Ref<UIViewController>(makeRef<Scene>()); });
    storyboard->registerPrototypeCell("Cell", [] { return makeRef<UITableViewCell>(UITableViewCellStyleDefault, "Cell"); });
    Ref<UIViewController> first = storyboard->instantiateViewControllerWithIdentifier("scene");
    Ref<UIViewController> second = storyboard->instantiateViewControllerWithIdentifier("scene");
    ASSERT_NE(dynamic_cast<Scene*>(first.get()), nullptr);
    EXPECT_NE(first, second);
    Ref<UITableViewCell> cell = storyboard->dequeueReusableCellWithIdentifier("Cell", nullptr);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    EXPECT_EQ(UIStoryboard::storyboardWithName("OtherStoryboardTest")->instantiateViewControllerWithIdentifier("scene"),
              nullptr);
}

} // namespace
