/*
 * Keeps titles, images and backgrounds in three separate maps keyed by the control state value, so
 * a state can have its own title while its image falls back. currentTitle passes the control's
 * present state to titleForState on each call, so it follows state changes without a stored copy.
 */
#pragma once

#include <map>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"

enum UIButtonType : int {
    UIButtonTypeCustom = 0,
    UIButtonTypeRoundedRect = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
};

// A button with a title, image and background image per state; a state without
// its own falls back to the normal one.
class UIButton : public UIControl {
public:
    static Ref<UIButton> buttonWithType(UIButtonType type);

    explicit UIButton(CGRect frame = CGRectZero);

    UIButtonType buttonType() const noexcept { return type_; }
    void setTitle(Ref<NSString> title, unsigned state);
    NSString* titleForState(unsigned state) const;
    void setImage(Ref<UIImage> image, unsigned state);
    UIImage* imageForState(unsigned state) const;
    void setBackgroundImage(Ref<UIImage> image, unsigned state);
    UIImage* backgroundImageForState(unsigned state) const;
    NSString* currentTitle() const { return titleForState(state()); }
    // The pointer is borrowed; the button's titleLabel_ holds the reference.
    UILabel* titleLabel() const noexcept { return titleLabel_.get(); }

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    // Declared without a body, so the definition must be visible wherever it is instantiated. The
    // parameter T lets one fallback rule serve maps of both NSString and UIImage.
    template <class T>
    static T* lookup(const std::map<unsigned, Ref<T>>& values, unsigned state);

    UIButtonType type_ = UIButtonTypeCustom;
    std::map<unsigned, Ref<NSString>> titles_;
    std::map<unsigned, Ref<UIImage>> images_;
    std::map<unsigned, Ref<UIImage>> backgrounds_;
    Ref<UILabel> titleLabel_;
};
