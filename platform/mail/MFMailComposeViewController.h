#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/mail/MailMessage.h"
#include "platform/ui/UIViewController.h"

// The mail composer. Sending writes the mail as an RFC 5322 message into the
// device home's "Outbox/" (one ".eml" file per mail, written whole or not at
// all); whether the device can send mail is its profile's setting.
class MFMailComposeViewController : public UIViewController {
public:
    static bool canSendMail();

    MFMailComposeViewControllerDelegate* mailComposeDelegate() const noexcept { return delegate_; }
    void setMailComposeDelegate(MFMailComposeViewControllerDelegate* delegate) noexcept { delegate_ = delegate; }

    void setSubject(Ref<NSString> subject);
    void setToRecipients(const std::vector<std::string>& recipients) { message_.to = recipients; }
    void setCcRecipients(const std::vector<std::string>& recipients) { message_.cc = recipients; }
    void setBccRecipients(const std::vector<std::string>& recipients) { message_.bcc = recipients; }
    void setMessageBody(Ref<NSString> body, bool isHTML);
    void addAttachmentData(NSData* data, const std::string& mimeType, const std::string& fileName);
    const MailMessage& message() const noexcept { return message_; }

    // The person's buttons: the mail is written to the outbox (or not) and the delegate is told.
    void send();
    void cancel();
    // The file the last send wrote; empty before.
    const std::string& sentPath() const noexcept { return sentPath_; }

    // The outbox folder of the device home.
    static std::string outboxPath();
    // The mails sent so far: the outbox's ".eml" files, oldest first.
    static std::vector<std::string> sentMails();

private:
    MailMessage message_;
    MFMailComposeViewControllerDelegate* delegate_ = nullptr;
    std::string sentPath_;
};
