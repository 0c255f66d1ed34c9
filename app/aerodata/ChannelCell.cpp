#include "app/aerodata/ChannelCell.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace {

Ref<UILabel> label(CGRect frame, Ref<UIFont> font, Ref<UIColor> color)
{
    Ref<UILabel> made = makeRef<UILabel>(frame);
    made->setFont(std::move(font));
    made->setTextColor(std::move(color));
    made->setBackgroundColor(UIColor::clearColor());
    return made;
}

} // namespace

ChannelCell::ChannelCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyleDefault, std::move(reuseIdentifier)),
      icon_(makeRef<UIImageView>(CGRectMake(4, 4, 57, 57))),
      title_(label(CGRectMake(65, 1, 172, 21), UIFont::boldSystemFontOfSize(18), UIColor::colorWithRed(1, 0.5, 0, 1))),
      compatibility_(label(CGRectMake(230, 3, 90, 17), UIFont::boldSystemFontOfSize(12), UIColor::whiteColor())),
      description_(label(CGRectMake(65, 18, 255, 64), UIFont::systemFontOfSize(12), UIColor::whiteColor()))
{
    compatibility_->setTextAlignment(NSTextAlignmentCenter);
    description_->setNumberOfLines(4);
    description_->setLineBreakMode(NSLineBreakByWordWrapping);
    for (const Ref<UIView>& view :
         {Ref<UIView>(icon_), Ref<UIView>(title_), Ref<UIView>(compatibility_), Ref<UIView>(description_)})
        contentView()->addSubview(view);
}
