#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/ui/UITouch.h"

// An object that can hold the keyboard's focus. One responder at a time is
// first; text inputs become first to receive typed text.
class UIResponder : public NSObject {
public:
    ~UIResponder() override;

    static UIResponder* currentFirstResponder() noexcept;

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    bool isFirstResponder() const noexcept { return currentFirstResponder() == this; }
    // The previous first responder resigns first; NO when either side refuses.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();

    // Typed text and the return key, for the responder that is first.
    virtual void insertText(const std::string& text);
    virtual void insertNewline();

    // Raw touches, delivered to the view each finger went down on, all the
    // fingers of one event together. Nothing by default.
    virtual void touchesBegan(const UITouchSet&) {}
    virtual void touchesMoved(const UITouchSet&) {}
    virtual void touchesEnded(const UITouchSet&) {}
    virtual void touchesCancelled(const UITouchSet&) {}

protected:
    // Hooks for text inputs: focus gained and lost.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};
