/*
 * Puts up platform alerts along two routes. A plain message is packed into a dictionary, posted
 * through the main event loop and unpacked again when the singleton is notified. A confirmation
 * skips the loop's messages: it builds its alert directly and blocks in a nested run until the
 * shared delegate records the tapped button and stops the run.
 */
#include "qlx/alert/BaseUserAlert.h"

#include <atomic>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "qlx/alert/AlertDelegate.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString kShowUserAlertNotification("_show_user_alert_notification"_lit);
BaseString kTitleKey("_user_alert_title"_lit);
BaseString kMessageKey("_user_alert_message"_lit);
BaseString kButtonKey("_user_alert_button"_lit);
BaseString kDefaultConfirmButton("OK"_lit);
BaseString kDefaultCancelButton("Cancel"_lit);

Ref<NSString> alertText(const BaseString* text)
{
    return nsStringFromBaseString(text, false);
}

}  // namespace

BaseUserAlert* BaseUserAlert::sharedAlert()
{
    static std::atomic<BaseUserAlert*> shared {nullptr};
    return createSingleton(shared, [] { return new BaseUserAlert(); });
}

BaseUserAlert::BaseUserAlert()
{
    NotificationCenter::defaultCenter()->addObserver(this, &kShowUserAlertNotification);
}

void BaseUserAlert::show(BaseString* title, BaseString* message, BaseString* button)
{
    auto* record = new BaseDictionary();
    record->setObjectForKey(title, &kTitleKey);
    record->setObjectForKey(message, &kMessageKey);
    record->setObjectForKey(button ? button : &kDefaultConfirmButton, &kButtonKey);
    // Evaluating sharedAlert() as an argument creates the singleton, and so registers its
    // observer, before the message is posted. Even the very first alert therefore finds someone to
    // show it.
    BaseEventLoop::mainLoop()->postMessage(&kShowUserAlertNotification, record, sharedAlert(), 0);
    release(record);
}

BaseObject* BaseUserAlert::handleRequest(BaseString*, BaseObject* data, BaseObject*)
{
    // The exact class name is what makes the static_cast below valid.
    if (!hasClassName(data, "BaseDictionary"))
        return nullptr;
    const auto* record = static_cast<const BaseDictionary*>(data);
    // No delegate is passed because nobody waits for the tap.
    auto alert = makeRef<UIAlertView>(alertText(record->stringForKey(&kTitleKey, nullptr)),
                                      alertText(record->stringForKey(&kMessageKey, nullptr)), nullptr,
                                      alertText(record->stringForKey(&kButtonKey, nullptr)),
                                      std::vector<Ref<NSString>> {});
    alert->show();
    return nullptr;
}

bool BaseUserAlert::askConfirmation(BaseString* title, BaseString* message, BaseString* confirmButton,
                                    BaseString* cancelButton)
{
    AlertDelegate* delegate = AlertDelegate::sharedDelegate();
    // A run stopped by anyone but the delegate reads as not confirmed.
    delegate->setConfirmed(false);
    // The cancelling title takes index 0 and the confirming one index 1. A tap on "OK" thus
    // reaches the delegate as 1 and is recorded as true, a tap on "Cancel" as 0 and false.
    auto alert = makeRef<UIAlertView>(alertText(title), alertText(message), delegate,
                                      alertText(cancelButton ? cancelButton : &kDefaultCancelButton),
                                      std::vector<Ref<NSString>> {alertText(confirmButton ? confirmButton
                                                                                          : &kDefaultConfirmButton)});
    alert->show();
    NSRunLoop::currentRunLoop()->run();
    // The flag belongs to the one shared delegate, so it is read as soon as the run returns,
    // before another question can reset it.
    return delegate->confirmed();
}
