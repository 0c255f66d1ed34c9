/*
 * Runs the composer against a temporary device home and checks the file it leaves there, the
 * results its delegate hears and the base64 coding beneath. The written mail is read back by
 * Python's parser rather than by this program's own code, so a mistake in the format cannot cancel
 * itself out.
 */
#include "platform/mail/MFMailComposeViewController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIDevice.h"

namespace {

// Keeps the results in the order of the calls, so a test can check both their number and their
// sequence.
class ResultRecorder : public MFMailComposeViewControllerDelegate {
public:
    void mailComposeController_didFinishWithResult(MFMailComposeViewController*, MFMailComposeResult result,
                                                   NSError*) override
    {
        results.push_back(result);
    }
    std::vector<MFMailComposeResult> results;
};

// Python's mail parser reads the file back: one line per header, the body,
// then per attachment its type, file name and bytes in hex.
constexpr char kReader[] = R"(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for k in ('To', 'Cc', 'Subject', 'X-Injected'):
    print(k, '=', m[k])
print('body =', m.get_body(('plain', 'html')).get_content().strip())
for part in m.iter_attachments():
    print('attachment =', part.get_content_type(), part.get_filename(), part.get_payload(decode=True).hex())
)";

class MFMailComposeViewControllerTest : public ::testing::Test {
protected:
    // The profile belongs to the shared UIDevice and outlives the fixture; without this a test
    // that turns mail off would pass that on to the next one.
    void TearDown() override { UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone()); }

    // The reader's lines for the file; empty when python3 is missing.
    std::string readBack(const std::string& path)
    {
        const std::string script = device.root() + "/reader.py";
        std::ofstream(script) << kReader;
        return ShellCommand::outputOf("python3 '" + script + "' '" + path + "' 2>&1");
    }

    // GoogleTest builds a new fixture for each test, so no device or recorded result is carried
    // over.
    TemporaryDevice device;
    ResultRecorder recorder;
};

TEST_F(MFMailComposeViewControllerTest, SentMailParsesBackWithItsHeadersBodyAndAttachments)
{
    // A non-zero status means that python3 or its email module cannot be used; the test is then
    // skipped, not failed.
    if (std::system("python3 -c 'import email' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is needed to read the mail back";
    auto composer = makeRef<MFMailComposeViewController>();
    composer->setMailComposeDelegate(&recorder);
    composer->setToRecipients({"pilot@example.org", "ops@example.org"});
    composer->setCcRecipients({"club@example.org"});
    // The line break tries to start a header of its own. CR and LF each turn into a space, hence
    // the two spaces in the expected subject and None for X-Injected.
    composer->setSubject(nsString("Flugplan Zürich\r\nX-Injected: yes"));
    composer->setMessageBody(nsString("Route attached.\nBlue skies."), false);
    // Holds each byte value once, so zero bytes and those above 0x7F must survive the encoding
    // too.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // The quotes in the file name are dropped on writing, so the reader sees: plan A.gpx.
    composer->addAttachmentData(NSData::dataWithBytes(binary.data(), binary.size()).get(), "application/octet-stream",
                                "plan \"A\".gpx");
    composer->addAttachmentData(NSData::dataWithBytes("ab", 2).get(), "text/plain", "note.txt");
    composer->send();

    // Stops the test here on failure, since the checks below need a written file.
    ASSERT_EQ(recorder.results, std::vector<MFMailComposeResult>{MFMailComposeResultSent});
    ASSERT_FALSE(composer->sentPath().empty());
    EXPECT_EQ(std::filesystem::path(composer->sentPath()).parent_path(), device.home() + "/Outbox");
    EXPECT_EQ(MFMailComposeViewController::sentMails(), std::vector<std::string>{composer->sentPath()});
    std::string hex;
    // The unsigned type matters: where char is signed, byte 0x80 would be widened to a negative
    // int and print as ffffff80 instead of 80.
    for (unsigned char c : binary) {
        // Two hex digits and the terminating zero.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    EXPECT_EQ(readBack(composer->sentPath()), "To = pilot@example.org, ops@example.org\n"
                                              "Cc = club@example.org\n"
                                              "Subject = Flugplan Zürich  X-Injected: yes\n"
                                              "X-Injected = None\n"
                                              "body = Route attached.\nBlue skies.\n"
                                              "attachment = application/octet-stream plan A.gpx " +
                                                  hex +
                                                  "\n"
                                                  "attachment = text/plain note.txt 6162\n");
}

// Sending without mail must still reach the delegate, as a failure, and leave both the sent path
// and the outbox list empty. A cancel afterwards is reported as a second result.
TEST_F(MFMailComposeViewControllerTest, DeviceWithoutMailWritesNothingAndReportsFailure)
{
    UIDeviceProfile profile = UIDeviceProfile::phone();
    profile.canSendMail = false;
    UIDevice::currentDevice()->setProfile(profile);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    auto composer = makeRef<MFMailComposeViewController>();
    composer->setMailComposeDelegate(&recorder);
    composer->send();
    composer->cancel();
    EXPECT_EQ(recorder.results,
              (std::vector<MFMailComposeResult>{MFMailComposeResultFailed, MFMailComposeResultCancelled}));
    EXPECT_TRUE(composer->sentPath().empty());
    EXPECT_TRUE(MFMailComposeViewController::sentMails().empty());
}

// Covers the empty text and groups with one, two and three bytes; "foob" adds a full group
// followed by a single byte, which needs two padding signs.
TEST(MailMessageTest, Base64OfEveryTailLength)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
    for (const auto& [plain, encoded] : cases)
        EXPECT_EQ(MailMessage::base64(plain), encoded) << plain;
}

}  // namespace
