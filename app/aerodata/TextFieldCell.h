// TextFieldCell: a row of the user waypoint's editors that holds a caption
// (the view with tag 1) and a text field after it, which the screen reads
// when it is left. Selecting the row does nothing.
#pragma once

#include <string>

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"

class TextFieldCell : public UITableViewCell {
public:
    // The field answers to `delegate` (not retained).
    TextFieldCell(const std::string& caption, UITextFieldDelegate* delegate);

    UILabel* caption() const noexcept { return caption_.get(); }
    UITextField* field() const noexcept { return field_.get(); }
    // The field's text, empty when it has none.
    std::string text() const;
    void setText(const std::string& text);

private:
    Ref<UILabel> caption_;
    Ref<UITextField> field_;
};
