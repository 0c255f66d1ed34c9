// ActionLayer: the notepad's darkened overlay under the board, framed in
// white, with the lock symbol at the bottom left and the erase symbol at the
// top left. Main thread only.
#pragma once

#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"

class ActionLayer : public CALayer {
public:
    static Ref<ActionLayer> actionLayer();

    UIImage* lockImage() const noexcept { return lockImage_.get(); }
    void setLockImage(Ref<UIImage> image) noexcept { lockImage_ = std::move(image); }
    UIImage* actionImage() const noexcept { return actionImage_.get(); }
    void setActionImage(Ref<UIImage> image) noexcept { actionImage_ = std::move(image); }

    void drawInContext(CGContextRef context) override;

private:
    ActionLayer() = default;

    Ref<UIImage> lockImage_;
    Ref<UIImage> actionImage_;
};
