#include "kit/ui/UITextInputCell.h"

#include "kit/ui/DecimalNumberFormatter.h"
#include "kit/ui/FormFieldValidator.h"
#include "kit/ui/UITableViewCellKeyPath.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"

namespace {

// The value of the dictionary's first entry in its iteration order.
BaseObject* firstValue(const BaseDictionary* dictionary)
{
    BaseDictionary::ConstIterator it(dictionary);
    return it ? it.value() : nullptr;
}

}  // namespace

UITextInputCell::UITextInputCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyleDefault, std::move(reuseIdentifier)),
      textField_(makeRef<TableCellTextField>(CGRectMake(160, 7, 110, 30))),
      label_(makeRef<UILabel>(CGRectMake(48, 0, 110, 44))), postfix_(makeRef<UILabel>(CGRectMake(272, 0, 30, 44))),
      cellImage_(makeRef<UIImageView>(CGRectMake(10, 7, 30, 30))),
      info_(UIButton::buttonWithType(UIButtonTypeInfoDark))
{
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(validInputBgColor_);
    label_->setFont(UIFont::boldSystemFontOfSize(15));
    postfix_->setFont(UIFont::systemFontOfSize(15));
    textField_->setDelegate(this);
    textField_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    postfix_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    info_->setFrame(CGRectMake(296, 11, 22, 22));
    info_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    info_->setHidden(true);
    info_->addTarget(this, [this](UIControl* sender) { showHint(sender); }, UIControlEventTouchUpInside);
    for (UIView* view : std::initializer_list<UIView*>{cellImage_.get(), label_.get(), textField_.get(),
                                                       postfix_.get(), info_.get()})
        contentView()->addSubview(Ref<UIView>(view));
}

void UITextInputCell::setTextView(Ref<UITextView> textView)
{
    if (textView_) {
        textView_->setDelegate(nullptr);
        textView_->removeFromSuperview();
    }
    textView_ = std::move(textView);
    textField_->setHidden(static_cast<bool>(textView_));
    if (textView_) {
        textView_->setDelegate(this);
        contentView()->addSubview(textView_);
    }
}

void UITextInputCell::setHintText(Ref<NSString> text)
{
    hintText_ = std::move(text);
    info_->setHidden(!hintText_);
}

std::string UITextInputCell::inputString() const
{
    NSString* text = textView_ ? textView_->text() : textField_->text();
    return text ? text->text() : std::string();
}

void UITextInputCell::setInputString(const std::string& text, UIKeyboardType keyboard)
{
    Ref<NSString> value = NSString::stringWithUTF8String(text.c_str());
    if (textView_) {
        textView_->setText(value);
        textView_->setKeyboardType(keyboard);
    } else {
        textField_->setText(value);
        textField_->setKeyboardType(keyboard);
    }
}

void UITextInputCell::setInput(Ref<NSObject> object)
{
    if (auto* text = dynamic_cast<NSString*>(object.get())) {
        setInputString(text->text(), UIKeyboardTypeDefault);
        inputType_ = inputText;
    } else if (auto* number = dynamic_cast<NSNumber*>(object.get())) {
        const double value = number->doubleValue();
        setInputString(value == static_cast<double>(noValue)
                           ? std::string()
                           : DecimalNumberFormatter(DecimalNumberFormatter::currentLocale()).stringFromNumber(value),
                       UIKeyboardTypeNumbersAndPunctuation);
        inputType_ = inputNumber;
    }
}

// The region's own style first, then "en_US", then the lenient reading.
std::optional<double> UITextInputCell::parsedInput() const
{
    const std::string text = inputString();
    if (auto value = DecimalNumberFormatter(DecimalNumberFormatter::currentLocale()).numberFromString(text))
        return value;
    if (auto value = DecimalNumberFormatter(DecimalNumberFormatter::localeWithIdentifier("en_US")).numberFromString(text))
        return value;
    return DecimalNumberFormatter::lenientNumberFromString(text);
}

Ref<NSObject> UITextInputCell::getInput() const
{
    if (inputType_ == inputText)
        return NSString::stringWithUTF8String(inputString().c_str());
    if (inputType_ != inputNumber)
        return nullptr;
    std::optional<double> value = parsedInput();
    return value ? Ref<NSObject>(NSNumber::numberWithDouble(*value)) : nullptr;
}

void UITextInputCell::textDidEndEditing()
{
    if (!doc_)
        return;
    BaseAutoreleasePool pool;
    BaseObject* value = nullptr;
    if (inputType_ == inputText) {
        value = BaseString::stringWithCString(inputString().c_str());
    } else if (inputType_ == inputNumber) {
        std::optional<double> number = parsedInput();
        value = number ? new (0) BaseNumber(*number) : new (0) BaseNumber(static_cast<int>(noValue));
    }
    NSString* keyPath = UITableViewCellKeyPath::keyPath(this);
    doc_->setValueForKeyPath(value, BaseString::stringWithCString(keyPath ? keyPath->UTF8String() : ""), nullptr, 1);
}

bool UITextInputCell::inputValid() const
{
    const std::string text = inputString();
    if (text.empty() && !validateIfEmpty_)
        return true;
    if (!BaseObject::hasClassName(doc_, "AtcFlightPlan") && !BaseObject::hasClassName(doc_, "ATCAircraftProfile"))
        return true;
    BaseAutoreleasePool pool;
    const FormFieldValidator* validator = FormFieldValidator::shared();
    NSString* keyPathText = UITableViewCellKeyPath::keyPath(this);
    const std::string keyPath = keyPathText ? keyPathText->text() : std::string();
    static const std::string suffix = ".value";
    if (keyPath.ends_with(suffix)) {
        const std::string grammarPath = keyPath.substr(0, keyPath.size() - suffix.size()) + ".grammar";
        auto* grammar = dynamic_cast<BaseString*>(doc_->valueForKeyPath(BaseString::stringWithCString(grammarPath.c_str())));
        return grammar && validator && validator->matchesGrammar(BaseString::stringWithCString(text.c_str()), grammar);
    }
    BaseObject* object = keyPathText ? doc_->valueForKeyPath(BaseString::stringWithCString(keyPath.c_str())) : nullptr;
    if (auto* dictionary = dynamic_cast<BaseDictionary*>(object))
        object = firstValue(dictionary);
    auto* records = dynamic_cast<BaseArray*>(object);
    if (!records)
        return true;
    for (uint32_t i = 0; i < records->count(); ++i) {
        auto* element = dynamic_cast<BaseDictionary*>(records->objectAtIndex(i));
        auto* record = dynamic_cast<BaseDictionary*>(element ? firstValue(element) : nullptr);
        if (!validator || !validator->validateField(record, true))
            return false;
    }
    return true;
}

void UITextInputCell::colour(bool valid)
{
    setBackgroundColor(valid ? validInputBgColor_ : invalidInputBgColor_);
    // A text view has no colours of its own to change: the cell's background tells.
    if (!textView_)
        textField_->endEditing(valid);
}

void UITextInputCell::colorizeCell() { colour(inputValid()); }

void UITextInputCell::beginEditing()
{
    setBackgroundColor(validInputBgColor_);
    if (!textView_)
        textField_->edit();
}

void UITextInputCell::endEditing()
{
    textDidEndEditing();
    colour(inputValid());
}

void UITextInputCell::textFieldDidBeginEditing(UITextField* field)
{
    if (field == textField_.get() && !textView_)
        beginEditing();
}

void UITextInputCell::textFieldDidEndEditing(UITextField* field)
{
    if (field == textField_.get() && !textView_)
        endEditing();
}

bool UITextInputCell::textFieldShouldReturn(UITextField* field)
{
    field->resignFirstResponder();
    return true;
}

void UITextInputCell::textViewDidBeginEditing(UITextView* view)
{
    if (view == textView_.get())
        beginEditing();
}

void UITextInputCell::textViewDidEndEditing(UITextView* view)
{
    if (view == textView_.get())
        endEditing();
}

// The field keeps its width while the table enters or leaves edit mode.
void UITextInputCell::setEditing(bool editing, bool animated)
{
    textField_->setAutoresizingMask(textField_->autoresizingMask() & ~UIViewAutoresizingFlexibleWidth);
    UITableViewCell::setEditing(editing, animated);
    textField_->setAutoresizingMask(textField_->autoresizingMask() | UIViewAutoresizingFlexibleWidth);
}

// An empty picture leaves no gap: the caption takes its place.
void UITextInputCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    if (cellImage_ && !cellImage_->image()) {
        CGRect frame = label_->frame();
        frame.origin.x -= cellImage_->frame().size.width;
        label_->setFrame(frame);
        cellImage_.reset();
    }
}

// The hint fades in over the cell, stays two seconds (on the run loop's
// clock) and fades out; the transitions themselves complete at once.
void UITextInputCell::showHint(UIView* sender)
{
    if (!sender || !sender->superview())
        return;
    infoView_ = UIHintOverlayView::hintViewWithText(hintText_);
    infoView_->setFrame(CGRectInset(sender->superview()->frame(), 3, 3));
    animating_ = true;
    Ref<UITextInputCell> cell(this);
    Ref<UIHintOverlayView> hint = infoView_;
    UIView::transitionWithView(this, 0.7, UIViewAnimationOptionTransitionCrossDissolve,
                               [cell, hint] { cell->addSubview(hint); },
                               [cell, hint](bool) {
                                   NSRunLoop::mainRunLoop()->performAfterDelay(
                                       [cell, hint] {
                                           UIView::transitionWithView(
                                               cell.get(), 0.7, UIViewAnimationOptionTransitionCrossDissolve,
                                               [hint] { hint->removeFromSuperview(); },
                                               [cell](bool) { cell->animating_ = false; });
                                       },
                                       2);
                               });
}
