#pragma once

#include "platform/ui/UIViewController.h"

#include <string>

class UITextView;

// Shows the credits of a map source: its name as the title, the credits
// text in a read-only text view.
class MapCreditController : public UIViewController {
public:
    static Ref<MapCreditController> tempControllerWithTitle(const std::string& title, const std::string& credits);

    const std::string& theCredits() const { return theCredits_; }
    UITextView* creditsView() const { return creditsView_.get(); }

    void loadView() override;
    void viewDidLoad() override;

private:
    std::string theCredits_;
    Ref<UITextView> creditsView_;
};
