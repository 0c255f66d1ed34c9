#pragma once

#include "platform/ui/UITableViewCell.h"

// A cell whose picture is always 50 × 50 points.
class UITableViewCellWithCustomImageViewSize : public UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;

    void layoutSubviews() override;
};
