#include "platform/ui/UIView.h"

#include <gtest/gtest.h>

namespace {

// A view kept by others (a shared view hosted by one screen after another)
// must not point at a superview that is gone.
TEST(UIViewTest, ASubviewThatOutlivesItsSuperviewIsLeftWithoutOneAndMovesOn)
{
    Ref<UIView> child = makeRef<UIView>(CGRectMake(0, 0, 10, 10));
    {
        Ref<UIView> parent = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
        parent->addSubview(child);
        ASSERT_EQ(child->superview(), parent.get());
        ASSERT_EQ(child->layer()->superlayer(), parent->layer());
    }
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->layer()->superlayer(), nullptr);
    child->removeFromSuperview();  // nothing to leave
    Ref<UIView> other = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
    other->addSubview(child);
    EXPECT_EQ(child->superview(), other.get());
    EXPECT_EQ(other->subviews().size(), 1u);
    EXPECT_EQ(other->layer()->sublayers().size(), 1u);
}

}  // namespace
