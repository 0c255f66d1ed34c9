#include "app/documents/MailBackup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"

namespace {

std::string text(const NSData* data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string("<nil>");
}

// The payload dictionary a link carries.
Ref<NSDictionary> payloadOf(const std::string& link)
{
    std::string archive;
    EXPECT_TRUE(MailBackup::decodeBase64URL(link.substr(link.find('?') + 1), archive)) << link;
    Ref<NSData> bytes = NSData::dataWithBytes(archive.data(), archive.size());
    return Ref<NSDictionary>(
        dynamic_cast<NSDictionary*>(NSKeyedUnarchiver::unarchivedPlainObjectWithData(bytes.get(), nullptr).get()));
}

class MailBackupTest : public ::testing::Test {
protected:
    MailBackupTest() { AlertPresenter::sharedPresenter()->reset(); }
    ~MailBackupTest() override
    {
        // Alerts left on screen would take the next test's answers.
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            alert->tapButtonAtIndex(alert->cancelButtonIndex());
        AlertPresenter::sharedPresenter()->reset();
    }

    std::string fileOfSize(const std::string& name, std::size_t size)
    {
        std::ofstream(folder.file(name), std::ios::binary) << std::string(size, 'x');
        return folder.file(name);
    }

    TemporaryFolder folder {"pelindor-mail"};
};

TEST_F(MailBackupTest, FilesBelow768KiBTravelAndBiggerOnesAreRefusedWithTheAlert)
{
    Ref<MailBackup> small = MailBackup::tempMailBackupFromFile(fileOfSize("plan.nav", 786431));
    ASSERT_TRUE(small->getRestoredData());
    EXPECT_EQ(small->getRestoredData()->length(), 786431u);
    EXPECT_EQ(small->getFilename()->text(), "plan.nav");
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownAlerts().empty());

    Ref<MailBackup> big = MailBackup::tempMailBackupFromFile(fileOfSize("big.nav", MailBackup::kMaximumFileSize));
    EXPECT_FALSE(big->getRestoredData());
    EXPECT_FALSE(big->getFilename());
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title()->text(), "Error file too big");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0)->text(), "Cancel");
    EXPECT_FALSE(payloadOf(big->getURLEncodedDataWithURLScheme("pelindor", "importdata"))->objectForKey(nsString("data").get()))
        << "a link built anyway carries no data";

    EXPECT_FALSE(MailBackup::tempMailBackupFromFile(folder.path())->getRestoredData()) << "a folder";
    EXPECT_FALSE(MailBackup::tempMailBackupFromFile(folder.file("missing"))->getRestoredData());
}

TEST_F(MailBackupTest, DataMakesALinkOfTheURLSafeAlphabetThatRestoresTheSameBytes)
{
    // Bytes whose standard Base64 holds "+" and "/".
    const std::string bytes("\xfb\xff\xbf\x00\x3e\x3f plan", 12);
    Ref<MailBackup> backup = MailBackup::tempMailBackupFromData(NSData::dataWithBytes(bytes.data(), bytes.size()).get());
    const std::string link = backup->getURLEncodedDataWithURLScheme("pelindor", "restoreState");
    ASSERT_EQ(link.rfind("pelindor://restoreState?", 0), 0u) << link;
    const std::string payload = link.substr(link.find('?') + 1);
    EXPECT_EQ(payload.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="),
              std::string::npos);
    EXPECT_EQ(payload.size() % 4, 0u);

    Ref<NSDictionary> content = payloadOf(link);
    EXPECT_EQ(dynamic_cast<NSString*>(content->objectForKey(nsString("type").get()).get())->text(), "data");
    EXPECT_FALSE(content->objectForKey(nsString("filename").get()));

    Ref<MailBackup> restored = MailBackup::tempDataFromRestorationURL(link);
    EXPECT_EQ(text(restored->getRestoredData()), bytes);
    EXPECT_FALSE(restored->getFilename());

    Ref<MailBackup> file = MailBackup::tempMailBackupFromFile(fileOfSize("route.nav", 3));
    Ref<MailBackup> fromFile = MailBackup::tempDataFromRestorationURL(file->getURLEncodedDataWithURLScheme("p", "h"));
    EXPECT_EQ(fromFile->getFilename()->text(), "route.nav");
    EXPECT_EQ(text(fromFile->getRestoredData()), "xxx");
}

TEST_F(MailBackupTest, TheMailBodysLinkAlwaysImportsData)
{
    Ref<MailBackup> backup = MailBackup::tempMailBackupFromData(NSData::dataWithBytes("nav", 3).get());
    const std::string body = backup->getMailBodyWithText("Here is my plan", "Open the plan", "pelindor");
    EXPECT_EQ(body, "Here is my plan<br><br>\n<a href='pelindor://importdata?" + backup->payload() +
                        "'>Open the plan</a><br>");
}

TEST_F(MailBackupTest, ALinkThatDoesNotDecodeRestoresNothingAndSaysWhy)
{
    Ref<MailBackup> good = MailBackup::tempMailBackupFromData(NSData::dataWithBytes("nav data", 8).get());
    const std::string link = good->getURLEncodedDataWithURLScheme("pelindor", "importdata");

    // A payload naming a class outside the plain values.
    Ref<NSMutableDictionary> foreign = NSMutableDictionary::dictionaryWithCapacity(1);
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(foreign.get(), nullptr);
    std::string bytes(static_cast<const char*>(archive->bytes()), archive->length());
    const std::size_t name = bytes.find("NSMutableDictionary");
    ASSERT_NE(name, std::string::npos);
    bytes.replace(name, 19, "NSKeyedArchiverXxxx");
    const std::string otherClass =
        "pelindor://importdata?" + MailBackup::encodeBase64URL(bytes.data(), bytes.size());

    const struct {
        const char* name;
        std::string link;
        const char* says;
    } cases[] = {
        {"truncated", link.substr(0, link.size() - 4), "cannot unarchive"},
        {"cut off the fill", link.substr(0, link.size() - 1), "not URL-safe Base64"},
        {"standard alphabet", "pelindor://importdata?ab+/", "not URL-safe Base64"},
        {"no query", "pelindor://importdata", "not URL-safe Base64"},
        {"another class", otherClass, "NSKeyedArchiverXxxx"},
    };
    for (const auto& c : cases) {
        CapturingDiagnostics diagnostics;
        Ref<MailBackup> restored = MailBackup::tempDataFromRestorationURL(c.link);
        EXPECT_FALSE(restored->getRestoredData()) << c.name;
        EXPECT_FALSE(restored->getFilename()) << c.name;
        const std::string said = diagnostics.text(Diagnostics::Level::warning, MailBackup::kDiagnosticsArea);
        EXPECT_NE(said.find("restores nothing"), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
}

}  // namespace
