#include "app/documents/DataSharingController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/documents/SyncServer.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/ShellCommand.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/distant/DistantLoginSettings.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/http/LoginManager.h"

namespace {

std::string fetch(const std::string& url)
{
    return ShellCommand::outputOf("curl -s --max-time 5 '" + url + "'");
}

// The status code and the "Allow" header of curl's request: with a body for
// every method but "GET" and "HEAD".
std::pair<std::string, std::string> ask(const std::string& method, const std::string& url)
{
    std::string command = "curl -s --max-time 5 -o /dev/null -D - ";
    if (method == "HEAD")
        command += "-I ";
    else if (method != "GET")
        command += "-X " + method + " --data-binary 'uploaded bytes' ";
    std::string status, allow;
    std::istringstream headers(ShellCommand::outputOf(command + "'" + url + "'"));
    for (std::string line; std::getline(headers, line);) {
        const std::string text = line.substr(0, line.find_first_of("\r\n"));
        if (text.rfind("HTTP/", 0) == 0 && text.size() >= 12)
            status = text.substr(9, 3);
        else if (text.rfind("Allow: ", 0) == 0)
            allow = text.substr(7);
    }
    return {status, allow};
}

class DataSharingControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BaseAutoreleasePool pool;
        // The system chooses the port, so that runs side by side never clash.
        settings()->setObjectForKey(new (0) BaseNumber(0), BaseString::stringWithCString(DataSharingController::kWebPortKey));
    }
    void TearDown() override { DataSharingController::sharedController()->stopServer(); }

    static BaseUserDefaults* settings() { return BaseUserDefaults::standardUserDefaults(1); }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
};

TEST_F(DataSharingControllerTest, TheSiteIsServedWhileOnAndTheTextsSayWhere)
{
    if (std::system("curl --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is needed to ask the site";
    DataSharingController* sharing = DataSharingController::sharedController();
    EXPECT_EQ(sharing->serverAddress(), "Web server : Inactive");
    EXPECT_EQ(sharing->DAVAddress(), "WebDAV : Inactive");
    TemporaryDevice::writeFile(DataSharingController::serverPath() + "/index.html", "<p>transfer</p>\n");

    sharing->startWebServer();
    ASSERT_TRUE(sharing->isWebServerRunning());
    const uint16_t port = sharing->webServerPort();
    EXPECT_NE(port, 0);
    EXPECT_EQ(sharing->serverAddress().rfind("Web site URL: ", 0), 0u) << sharing->serverAddress();
    const std::string site = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(fetch(site), "<p>transfer</p>\n");
    // A second start while running changes nothing.
    sharing->startWebServer();
    EXPECT_EQ(sharing->webServerPort(), port);

    sharing->stopServer();
    EXPECT_FALSE(sharing->isWebServerRunning());
    EXPECT_EQ(sharing->serverAddress(), "Web server : Inactive");
    EXPECT_EQ(fetch(site), "") << "nothing listens once stopped";
}

// The page's own requests are not served yet: an upload through it is told
// so, and nothing lands in the site.
TEST_F(DataSharingControllerTest, OnlyReadingTheSiteIsAllowed)
{
    if (std::system("curl --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "curl is needed to ask the site";
    const std::string site = DataSharingController::serverPath();
    TemporaryDevice::writeFile(site + "/index.html", "<p>transfer</p>\n");
    DataSharingController* sharing = DataSharingController::sharedController();
    sharing->startWebServer();
    ASSERT_TRUE(sharing->isWebServerRunning());
    const std::string server = "http://127.0.0.1:" + std::to_string(sharing->webServerPort());
    const struct {
        const char* method;
        const char* status;
        const char* allow;
    } cases[] = {
        {"GET", "200", ""},          {"HEAD", "200", ""},         {"PUT", "405", "GET, HEAD"},
        {"POST", "405", "GET, HEAD"}, {"DELETE", "405", "GET, HEAD"}, {"MKCOL", "405", "GET, HEAD"},
        {"MOVE", "405", "GET, HEAD"}, {"PATCH", "405", "GET, HEAD"}, {"PROPFIND", "405", "GET, HEAD"},
    };
    for (const auto& c : cases) {
        for (const char* path : {"/index.html", "/upload.txt"}) {
            if (std::string(c.status) == "200" && std::string(path) == "/upload.txt")
                continue;
            const auto [status, allow] = ask(c.method, server + path);
            EXPECT_EQ(status, c.status) << c.method << " " << path;
            EXPECT_EQ(allow, c.allow) << c.method << " " << path;
        }
    }
    EXPECT_EQ(TemporaryDevice::readFile(site + "/index.html"), "<p>transfer</p>\n");
    EXPECT_FALSE(std::filesystem::exists(site + "/upload.txt"));
    // Still served after the refusals.
    EXPECT_EQ(fetch(server + "/"), "<p>transfer</p>\n");
}

TEST_F(DataSharingControllerTest, StartingLetsInOnlyThePairingSecret)
{
    LoginManager* login = LoginManager::sharedManager(5);
    login->removeAllUsers();
    login->addUser(BaseString::stringWithCString("pld"), BaseMD5::md5OfString(BaseString::stringWithCString("qzj")));
    DataSharingController::sharedController()->startWebServer();

    BaseString* identity = DistantLoginSettings::clientIdentity(settings());
    BaseString* none = BaseString::stringWithCString("");
    EXPECT_EQ(login->checkCredentials(identity, none, SyncServer::loginPassword()), LoginManager::kAccepted);
    EXPECT_NE(login->checkCredentials(identity, none, BaseMD5::md5OfString(none)), LoginManager::kAccepted);
    EXPECT_NE(login->checkCredentials(identity, BaseString::stringWithCString("pld"),
                                      BaseMD5::md5OfString(BaseString::stringWithCString("qzj"))),
              LoginManager::kAccepted)
        << "earlier users are gone";
}

TEST_F(DataSharingControllerTest, APortInUseSaysToTryAgainLater)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    settings()->setObjectForKey(new (0) BaseNumber(ntohs(address.sin_port)),
                                BaseString::stringWithCString(DataSharingController::kWebPortKey));

    DataSharingController* sharing = DataSharingController::sharedController();
    sharing->startWebServer();
    EXPECT_FALSE(sharing->isWebServerRunning());
    EXPECT_EQ(sharing->serverAddress(), "Web server error : try again later");
    ::close(holder);
    // Once the port is free, the next start succeeds.
    sharing->startWebServer();
    EXPECT_TRUE(sharing->isWebServerRunning());
}

}  // namespace
