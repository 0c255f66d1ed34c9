// The issue report as it leaves the device: the mail the settings screen
// composes, read back from the outbox by Python's own mail parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/common/Memory.h"
#include "app/shell/SettingsController.h"
#include "app/shell/ShellScreensTestSupport.h"
#include "app/store/DeviceDiagnostic.h"
#include "platform/mail/MFMailComposeViewController.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIAlertView.h"
#include "qlx/core/BaseString.h"
#include "qlx/device/BaseDeviceIdentifier.h"

namespace {

// The section's position in the settings table, counted from 0; it has to move along with the
// table's order.
constexpr long kDiagnosticSection = 7;

// Prints the subject, the body, each part's file name and type, and any of
// the forbidden texts (the lines of the second file) found in an attachment.
constexpr const char* kReader = R"(import email, sys
from email import policy
with open(sys.argv[1], 'rb') as f:
    mail = email.message_from_binary_file(f, policy=policy.default)
with open(sys.argv[2]) as f:
    forbidden = f.read().split('\n')
print('Subject = ' + mail['Subject'])
print('To = ' + mail['To'])
print('Body = ' + repr(mail.get_body(('plain',)).get_content()))
for part in mail.iter_attachments():
    text = part.get_payload(decode=True).decode('utf-8')
    found = [word for word in forbidden if word and word in text]
    print(part.get_filename() + ' ' + part.get_content_type() + (' has ' + ','.join(found) if found else ' clean') +
          (' empty' if not text else ''))
)";

// Fixture that asks for the report as a user would and reads the sent mail back with a separate
// parser, so a mistake in composing the mail is not hidden by the same mistake in reading it.
class SettingsIssueReportTest : public ShellScreenTest {
protected:
    // Writes the reader and the forbidden words into the device's folder and returns what the
    // script prints. Error output is joined to it, so a Python failure shows up in the comparison.
    std::string readBack(const std::string& path, const std::vector<std::string>& forbidden)
    {
        const std::string script = harness_.device().root() + "/reader.py";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before Python starts.
        std::ofstream(script) << kReader;
        const std::string words = harness_.device().root() + "/forbidden.txt";
        std::ofstream list(words);
        for (const std::string& word : forbidden)
            list << word << "\n";
        // Closed by hand, as the stream would otherwise stay open, and perhaps unflushed, while
        // Python reads the file. The newline after the last word gives the reader one empty entry,
        // which it skips because an empty text is found in everything.
        list.close();
        return ShellCommand::outputOf("python3 '" + script + "' '" + path + "' '" + words + "' 2>&1");
    }

    // The user asks for the report and answers the warning with `button`.
    void report(long button)
    {
        settings_->tableView_didSelectRowAtIndexPath(settings_->tableView(), path(kDiagnosticSection, 0).get());
        std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
        // In a helper, a failed assertion returns from the helper only; the calling test carries
        // on.
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(textOf(alerts.back()->title()), "Report an issue");
        EXPECT_NE(textOf(alerts.back()->message()).find(SettingsController::kWebSiteAddress), std::string::npos);
        alerts.back()->tapButtonAtIndex(button);
    }

    Ref<SettingsController> settings_;
};

TEST_F(SettingsIssueReportTest, TheMailCarriesFiveCleanTextAttachmentsInOrder)
{
    // Without Python the mail cannot be read back, so the test is skipped and not failed.
    if (std::system("python3 -c 'import email' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is needed to read the mail back";
    std::string uniqueId;
    {
        // The identifier is copied into uniqueId within this block, because it is needed long
        // after the pool has gone.
        BaseAutoreleasePool pool;
        BaseString* id = BaseDeviceIdentifier::sharedIdentifier()->uniqueId();
        ASSERT_NE(id, nullptr);
        uniqueId = id->cString();
        BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
        // A password goes to the platform defaults enciphered, as "encrypted_…".
        settings->setObjectForKey(BaseString::stringWithCString("hunter2-secret"),
                                  BaseString::stringWithCString("OSD_Password_key"));
        settings->setObjectForKey(BaseString::stringWithCString("tok-4711"),
                                  BaseString::stringWithCString("sessionToken"));
        settings->setIntegerForKey(2, BaseString::stringWithCString(SettingsController::kUnitsKey));
        // Pushes the three values to the platform defaults, where the next check looks for them.
        settings->synchronize();
    }
    // Proves that the enciphered password is really there to be left out. Without this, its
    // absence from the attachments could simply mean that it was never stored.
    ASSERT_NE(stored("encrypted_OSD_Password_key"), nullptr);
    // Start-up installs the memory and sensors parts.
    DeviceDiagnostic::setMemoryReport(&Memory::memoryReport);
    // A fixed text stands in for live readings, enough to make the sensors attachment non-empty.
    DeviceDiagnostic::setSensorsReport([] { return std::string(R"({"ts":0,"gs":0})"); });
    settings_ = makeRef<SettingsController>();
    push(settings_);

    // Cancel sends nothing.
    report(0);
    // Button 0 must leave the screen without a composer; button 1 goes on to the mail.
    EXPECT_EQ(settings_->presentedViewController(), nullptr);
    report(1);
    // Held here: the composer goes from the screen once it has sent.
    Ref<MFMailComposeViewController> composer(
        dynamic_cast<MFMailComposeViewController*>(settings_->presentedViewController()));
    ASSERT_NE(composer, nullptr);
    composer->send();
    EXPECT_EQ(settings_->presentedViewController(), nullptr);
    ASSERT_EQ(MFMailComposeViewController::sentMails().size(), 1u);

    // Covers the password in plain form, the prefix of its enciphered key, the session token and
    // the device's identifier. A leak would change a line below to, for example, "Settings.txt
    // text/plain has tok-4711".
    const std::string output = readBack(composer->sentPath(), {"hunter2", "encrypted_", "tok-4711", uniqueId});
    // The whole output is compared at once, so a missing, extra, reordered or empty attachment
    // fails too. The doubled backslashes match Python's repr, which prints a line break as two
    // characters.
    EXPECT_EQ(output, std::string("Subject = iOS - Pelindor issue report\n"
                                  "To = ") +
                          SettingsController::kSupportAddress +
                          "\n"
                          "Body = 'Please provide a description of your issue :\\n\\n'\n"
                          "Device.txt text/plain clean\n"
                          "Addons.txt text/plain clean\n"
                          "Memory.txt text/plain clean\n"
                          "Settings.txt text/plain clean\n"
                          "Sensors.txt text/plain clean\n");
    // These two are static and not reset by the fixture's TearDown, so they are cleared here for
    // the tests that follow.
    DeviceDiagnostic::setMemoryReport({});
    DeviceDiagnostic::setSensorsReport({});
}

TEST_F(SettingsIssueReportTest, ADeviceWithoutMailSaysSo)
{
    UIDeviceProfile noMail = UIDeviceProfile::tallPhone();
    noMail.canSendMail = false;
    useDevice(noMail);
    settings_ = makeRef<SettingsController>();
    push(settings_);
    // The warning comes first even without mail; only after button 1 does the error appear, as the
    // newest alert.
    report(1);
    EXPECT_EQ(settings_->presentedViewController(), nullptr);
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(textOf(alerts.back()->title()), "Error");
    EXPECT_EQ(textOf(alerts.back()->message()),
              "Your device is currently not configured to send mails. Please setup an email account before trying "
              "to send data by email.");
    EXPECT_TRUE(MFMailComposeViewController::sentMails().empty());
}

}  // namespace
