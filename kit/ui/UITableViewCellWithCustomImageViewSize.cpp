#include "kit/ui/UITableViewCellWithCustomImageViewSize.h"

void UITableViewCellWithCustomImageViewSize::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    imageView()->setBounds(CGRectMake(0, 0, 50, 50));
}
