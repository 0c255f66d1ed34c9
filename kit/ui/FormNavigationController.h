#pragma once

#include "platform/ui/UINavigationController.h"

// The navigation controller of the editing forms: the keyboard may go away
// on its own when no text input is active, also in a form sheet.
class FormNavigationController : public UINavigationController {
public:
    using UINavigationController::UINavigationController;

    bool disablesAutomaticKeyboardDismissal() const override { return false; }
};
