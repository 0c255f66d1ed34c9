#pragma once

#include <string>

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

enum UITableViewCellStyle : int {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellAccessoryType : int {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
};

enum UITableViewCellSelectionStyle : int {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
};

// One row of a table: an image, a text, a detail text (on the right in the
// value-1 style, below in the subtitle style) and an accessory.
class UITableViewCell : public UIView {
public:
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const noexcept { return reuseIdentifier_; }
    UITableViewCellStyle style() const noexcept { return style_; }
    UIView* contentView() const noexcept { return contentView_.get(); }
    UILabel* textLabel() const noexcept { return textLabel_.get(); }
    // None in the default style.
    UILabel* detailTextLabel() const noexcept { return detailTextLabel_.get(); }
    UIImageView* imageView() const noexcept { return imageView_.get(); }

    UITableViewCellAccessoryType accessoryType() const noexcept { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UIView* accessoryView() const noexcept { return accessoryView_.get(); }
    void setAccessoryView(Ref<UIView> view);
    UITableViewCellSelectionStyle selectionStyle() const noexcept { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) noexcept { selectionStyle_ = style; }
    bool isSelected() const noexcept { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isEditing() const noexcept { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    bool showsReorderControl() const noexcept { return showsReorderControl_; }
    void setShowsReorderControl(bool shows) noexcept { showsReorderControl_ = shows; }

    // The table takes a cell back for reuse.
    virtual void prepareForReuse();
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    const UITableViewCellStyle style_;
    const std::string reuseIdentifier_;
    Ref<UIView> contentView_;
    Ref<UILabel> textLabel_;
    Ref<UILabel> detailTextLabel_;
    Ref<UIImageView> imageView_;
    Ref<UIView> accessoryView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleBlue;
    bool selected_ = false;
    bool editing_ = false;
    bool showsReorderControl_ = false;
};
