#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UIView.h"

class UIViewController;

// A top-level view. Every window is listed by the application from creation to
// destruction, in creation order; it starts hidden.
class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRectZero);
    ~UIWindow() override;

    UIViewController* rootViewController() const noexcept { return rootViewController_.get(); }
    // Its view fills the window.
    void setRootViewController(Ref<UIViewController> controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // The screen turned: the window takes the screen's bounds and its root
    // controller lays out again.
    void screenDidRotate();

private:
    Ref<UIViewController> rootViewController_;
};
