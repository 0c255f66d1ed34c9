// BaseUserAlert shows messages to the user from any thread: `show` posts the
// alert through the event loop, and the singleton, which observes
// "_show_user_alert_notification", puts up a platform alert view on the main
// thread (at once when posted there, otherwise at the loop's next tick).
// `askConfirmation` asks the user on the main thread and waits for the
// answer in a nested run of the run loop, whose other sources (timers, the
// event loop's tick) keep running meanwhile.
//
// Texts that are null or not valid UTF-8 show as the empty string.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseString;

class BaseUserAlert : public BaseObject {
public:
    // The singleton, created on first use; it observes
    // "_show_user_alert_notification".
    static BaseUserAlert* sharedAlert();

    // Shows an alert with one button (null: "OK"). Any thread.
    static void show(BaseString* title, BaseString* message, BaseString* button);
    // Shows an alert with a cancelling button (null: "Cancel") and a
    // confirming one (null: "OK"), runs the current run loop until one is
    // tapped, and answers whether it was the confirming one. Main thread
    // only.
    static bool askConfirmation(BaseString* title, BaseString* message, BaseString* confirmButton,
                                BaseString* cancelButton);

    // Puts up the alert a notification's data (its object) describes;
    // nothing without data.
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

private:
    BaseUserAlert();
};
