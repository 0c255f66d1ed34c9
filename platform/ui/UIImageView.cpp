#include "platform/ui/UIImageView.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) { setUserInteractionEnabled(false); }

UIImageView::UIImageView(Ref<UIImage> image)
    : UIImageView(image ? CGRect{{0, 0}, image->size()} : CGRectZero)
{
    setImage(std::move(image));
}

void UIImageView::setImage(Ref<UIImage> image)
{
    image_ = std::move(image);
    layer()->setContents(image_);
}

std::string UIImageView::describeContents() const
{
    if (!image_)
        return {};
    return "image " + (image_->name().empty() ? std::string("(drawn)") : image_->name());
}
