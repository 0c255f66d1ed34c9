#include "platform/ui/CALayer.h"

#include <gtest/gtest.h>

namespace {

TEST(CALayerTest, ASublayerThatOutlivesItsLayerIsLeftWithoutOne)
{
    Ref<CALayer> child = CALayer::layer();
    {
        Ref<CALayer> parent = CALayer::layer();
        parent->addSublayer(child);
        ASSERT_EQ(child->superlayer(), parent.get());
    }
    EXPECT_EQ(child->superlayer(), nullptr);
    child->removeFromSuperlayer();  // nothing to leave
    Ref<CALayer> other = CALayer::layer();
    other->addSublayer(child);
    EXPECT_EQ(child->superlayer(), other.get());
    EXPECT_EQ(other->sublayers().size(), 1u);
}

}  // namespace
