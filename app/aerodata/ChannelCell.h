// ChannelCell: a list cell with a large icon, an orange title, a small
// centred compatibility text and up to four lines of description, for dark
// lists.
#pragma once

#include <string>

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

class ChannelCell : public UITableViewCell {
public:
    explicit ChannelCell(std::string reuseIdentifier);

    UIImageView* icon() const noexcept { return icon_.get(); }
    UILabel* title() const noexcept { return title_.get(); }
    UILabel* compatibility() const noexcept { return compatibility_.get(); }
    // The description label (the name `description` is every object's text).
    UILabel* descriptionLabel() const noexcept { return description_.get(); }

private:
    Ref<UIImageView> icon_;
    Ref<UILabel> title_;
    Ref<UILabel> compatibility_;
    Ref<UILabel> description_;
};
