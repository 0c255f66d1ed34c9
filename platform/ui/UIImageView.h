#pragma once

#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

class UIImageView : public UIView {
public:
    explicit UIImageView(CGRect frame = CGRectZero);
    explicit UIImageView(Ref<UIImage> image);

    UIImage* image() const noexcept { return image_.get(); }
    void setImage(Ref<UIImage> image);

    std::string describeContents() const override;

private:
    Ref<UIImage> image_;
};
