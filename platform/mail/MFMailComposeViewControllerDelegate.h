/*
 * Defines how the mail composer reports its end: one callback with the composer, a result code and
 * an error.
 */
#pragma once

class MFMailComposeViewController;
class NSError;

// send() reports Sent or Failed, cancel() reports Cancelled.
enum MFMailComposeResult : int {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3,
};

// Told how the composer ended; it dismisses the composer.
class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeController_didFinishWithResult(MFMailComposeViewController* controller,
                                                           MFMailComposeResult result, NSError* error) = 0;
};
