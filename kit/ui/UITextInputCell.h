#pragma once

#include <optional>

#include "kit/ui/TableCellTextField.h"
#include "kit/ui/UIHintOverlayView.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextView.h"

class BaseDocument;

// A form cell editing one value of a document, found by the cell's key path:
// a caption, the input (a one-line field, or a text view when one is set), a
// unit after it and an optional hint. Numbers are shown and read in the
// device's region (read also as "en_US" and leniently); leaving the input
// writes the value back and colours the cell by validity.
class UITextInputCell : public UITableViewCell, public UITextFieldDelegate, public UITextViewDelegate {
public:
    // The number that marks a numeric field without a value.
    static constexpr long long noValue = -9999999;
    enum InputType : int32_t { inputNumber = 0, inputText = 1 };

    explicit UITextInputCell(std::string reuseIdentifier);

    TableCellTextField* textField() const noexcept { return textField_.get(); }
    UITextView* textView() const noexcept { return textView_.get(); }
    void setTextView(Ref<UITextView> textView);
    UILabel* label() const noexcept { return label_.get(); }
    UILabel* postfix() const noexcept { return postfix_.get(); }
    UIImageView* cellImage() const noexcept { return cellImage_.get(); }
    UIButton* info() const noexcept { return info_.get(); }
    UIHintOverlayView* infoView() const noexcept { return infoView_.get(); }
    NSString* hintText() const noexcept { return hintText_.get(); }
    void setHintText(Ref<NSString> text);
    BaseDocument* doc() const noexcept { return doc_; }
    void setDoc(BaseDocument* doc) noexcept { doc_ = doc; }
    int32_t inputType() const noexcept { return inputType_; }
    void setInputType(int32_t type) noexcept { inputType_ = type; }
    bool validateIfEmpty() const noexcept { return validateIfEmpty_; }
    void setValidateIfEmpty(bool validate) noexcept { validateIfEmpty_ = validate; }
    bool animating() const noexcept { return animating_; }
    UIColor* validInputBgColor() const noexcept { return validInputBgColor_.get(); }
    void setValidInputBgColor(Ref<UIColor> color) noexcept { validInputBgColor_ = std::move(color); }
    UIColor* invalidInputBgColor() const noexcept { return invalidInputBgColor_.get(); }
    void setInvalidInputBgColor(Ref<UIColor> color) noexcept { invalidInputBgColor_ = std::move(color); }

    // A text is shown as it is, a number in the region's decimal style (empty for noValue).
    virtual void setInput(Ref<NSObject> object);
    // The text, or the number read from it (nil when it reads as none).
    Ref<NSObject> getInput() const;
    bool inputValid() const;
    void colorizeCell();
    void textDidEndEditing();
    void showHint(UIView* sender);

    void textFieldDidBeginEditing(UITextField* field) override;
    void textFieldDidEndEditing(UITextField* field) override;
    bool textFieldShouldReturn(UITextField* field) override;
    void textViewDidBeginEditing(UITextView* view) override;
    void textViewDidEndEditing(UITextView* view) override;
    void setEditing(bool editing, bool animated) override;
    void layoutSubviews() override;

protected:
    std::string inputString() const;

private:
    std::optional<double> parsedInput() const;
    void setInputString(const std::string& text, UIKeyboardType keyboard);
    void beginEditing();
    void endEditing();
    void colour(bool valid);

    Ref<TableCellTextField> textField_;
    Ref<UITextView> textView_;
    Ref<UILabel> label_;
    Ref<UILabel> postfix_;
    Ref<UIImageView> cellImage_;
    Ref<UIButton> info_;
    Ref<UIHintOverlayView> infoView_;
    Ref<NSString> hintText_;
    BaseDocument* doc_ = nullptr;
    int32_t inputType_ = inputText;
    bool validateIfEmpty_ = false;
    bool animating_ = false;
    Ref<UIColor> validInputBgColor_ = UIColor::whiteColor();
    Ref<UIColor> invalidInputBgColor_ = UIColor::colorWithRed(238.0 / 255, 180.0 / 255, 180.0 / 255, 1);
};
