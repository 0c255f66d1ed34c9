/*
 * Gathers a mail's parts in message_ and, on send(), writes them as one file into the outbox,
 * where sentMails() finds it again. The setters only fill the message; nothing reaches the disk
 * before send(). Both send() and cancel() end by telling the delegate, when one is set.
 */
#include "platform/mail/MFMailComposeViewController.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>

#include <unistd.h>

#include "platform/foundation/NSPathUtilities.h"
#include "platform/ui/UIDevice.h"

bool MFMailComposeViewController::canSendMail() { return UIDevice::currentDevice()->profile().canSendMail; }

std::string MFMailComposeViewController::outboxPath() { return NSHomeDirectory()->text() + "/Outbox"; }

std::vector<std::string> MFMailComposeViewController::sentMails()
{
    // The time comes first in each pair, so the sort goes by age and falls back to the path for
    // equal times.
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::error_code error;
    // With the error argument a missing outbox gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(outboxPath(), error))
        if (entry.path().extension() == ".eml")
            found.emplace_back(entry.last_write_time(error), entry.path().string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [time, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

void MFMailComposeViewController::setSubject(Ref<NSString> subject)
{
    message_.subject = subject ? subject->text() : std::string();
}

void MFMailComposeViewController::setMessageBody(Ref<NSString> body, bool isHTML)
{
    message_.body = body ? body->text() : std::string();
    message_.bodyIsHTML = isHTML;
}

void MFMailComposeViewController::addAttachmentData(NSData* data, const std::string& mimeType,
                                                    const std::string& fileName)
{
    if (!data)
        return;
    message_.attachments.push_back(
        {std::string(static_cast<const char*>(data->bytes()), data->length()), mimeType, fileName});
}

void MFMailComposeViewController::send()
{
    // Shared by the composers of the process, so two mails in one second still differ: 1000.42.1
    // and 1000.42.2 (time, process id, count).
    static std::atomic<unsigned long> counter{0};
    const std::time_t now = std::time(nullptr);
    const std::string unique = std::to_string(now) + "." + std::to_string(::getpid()) + "." + std::to_string(++counter);
    message_.from = "<mobile@localhost>";
    const std::string text = message_.format(now, unique);
    std::error_code ignored;
    std::filesystem::create_directories(outboxPath(), ignored);
    const std::string path = outboxPath() + "/" + unique + ".eml";
    Ref<NSData> bytes = NSData::dataWithBytes(text.data(), text.size());
    // The profile is asked first, so a device without mail writes no mail file; mode 0600 keeps
    // the mail to its owner.
    const bool written = canSendMail() && bytes->writeToFile(path, 0600, nullptr);
    if (written)
        sentPath_ = path;
    // Comes last so that the delegate can already read sentPath() in its callback.
    if (delegate_)
        delegate_->mailComposeController_didFinishWithResult(this, written ? MFMailComposeResultSent
                                                                           : MFMailComposeResultFailed,
                                                             nullptr);
}

void MFMailComposeViewController::cancel()
{
    if (delegate_)
        delegate_->mailComposeController_didFinishWithResult(this, MFMailComposeResultCancelled, nullptr);
}
