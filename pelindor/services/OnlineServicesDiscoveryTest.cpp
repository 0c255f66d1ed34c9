#include "pelindor/services/OnlineServicesDiscovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "pelindor/services/ServicesTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseInstance.h"

namespace {

using Client = OnlineServicesDiscovery;

std::string loggedInAs(const char* login)
{
    return std::string("Logged in as ") + login;
}

std::string parameterText(const BaseDictionary* call, const char* key)
{
    return textOf(dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(FakeServices::parameters(call), key)));
}

bool isLowerHexDigest(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f'))
            return false;
    return true;
}

using OnlineServicesDiscoveryTest = ServicesTest;

TEST_F(OnlineServicesDiscoveryTest, StateTextsAndFlagsFollowTheLoginInOrder)
{
    struct Case {
        const char* name;
        const char* login;
        const char* password;
        std::vector<std::string> states;
        bool loggedIn;
    };
    const std::vector<Case> cases = {
        {"no stored login", nullptr, "s3cret", {Client::kStateStarting, Client::kStateNoAccount}, false},
        {"empty password", "pilot", "", {Client::kStateStarting, Client::kStateNoAccount}, false},
        {"refused", "pilot", "wrong", {Client::kStateStarting, Client::kStateLoggingIn, Client::kStateRefused}, false},
        {"accepted", "pilot", "s3cret", {Client::kStateStarting, Client::kStateLoggingIn, loggedInAs("pilot")}, true},
    };
    FakeServices fake({"--account", "pilot:s3cret"});
    ASSERT_TRUE(fake.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useServices(fake, c.login, c.password);
        states.texts.clear();
        auto client = newClient(1);
        ASSERT_TRUE(pumpStates(c.states.size()));
        // The flags follow the last state text on the queue thread.
        ASSERT_TRUE(pumpUntil([&] { return client->isLoggedIn() == c.loggedIn && client->discoveryState() == 0; }));
        EXPECT_EQ(states.texts, c.states);
        EXPECT_EQ(textOf(client->stateText()), c.states.back());
        // The usage record follows an accepted login only, with the application's id.
        if (c.loggedIn) {
            ASSERT_TRUE(pumpUntil([&] { return fake.calls("addUsage").size() == 1; }));
            const auto* id = dynamic_cast<BaseNumber*>(BaseDictionary::objectForCStringKey(
                FakeServices::parameters(fake.calls("addUsage")[0].get()), "app_id"));
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(id->longLongValue(), 7);

            EXPECT_TRUE(client->logout());
            EXPECT_FALSE(client->isLoggedIn());
            ASSERT_TRUE(pumpStates(c.states.size() + 1));
            EXPECT_EQ(states.texts.back(), Client::kStateLoggedOut);
        } else {
            EXPECT_TRUE(fake.calls("addUsage").empty());
        }
    }
}

// Notes the end of the thread that last touched it (its destructor runs as
// that thread exits, before a join of it returns).
struct ThreadEndWatch {
    std::atomic<bool>* ended = nullptr;
    ~ThreadEndWatch()
    {
        if (ended)
            ended->store(true);
    }
};
thread_local ThreadEndWatch threadEndWatch;

// An operation that runs when its queue gets to it, blocked until let go,
// and notes the client's state text then.
class ProbeOperation : public BaseOperation {
public:
    ProbeOperation(OnlineServicesDiscovery* client, bool blocks) : client_(client), blocks_(blocks) {}
    TestSignal started;
    TestSignal release;
    TestSignal ran;
    std::string stateSeen;
    // Set before the operation runs: raised when its thread ends.
    std::atomic<bool>* threadEnded = nullptr;

protected:
    void main() override
    {
        threadEndWatch.ended = threadEnded;
        started.raise();
        if (blocks_) {
            EXPECT_TRUE(release.wait());
        }
        BaseAutoreleasePool operationPool;
        stateSeen = textOf(client_->stateText());
        ran.raise();
    }

private:
    OnlineServicesDiscovery* client_;
    bool blocks_;
};

TEST_F(OnlineServicesDiscoveryTest, StartGoesInFrontOfPendingWork)
{
    useHost("localhost:1");
    auto client = newClient(0);
    auto running = adoptRef(new ProbeOperation(client.get(), true));
    auto pending = adoptRef(new ProbeOperation(client.get(), false));
    client->addOperation(running.get());
    ASSERT_TRUE(running->started.wait());
    client->addOperation(pending.get());
    // The log-in button while the queue is busy: the start runs before the
    // operation that was already waiting.
    client->start();
    running->release.raise();
    ASSERT_TRUE(pending->ran.wait());
    EXPECT_EQ(pending->stateSeen, Client::kStateNoAccount);
    EXPECT_EQ(running->stateSeen, Client::kStateStarting);
}

TEST_F(OnlineServicesDiscoveryTest, ShutdownEndsARetryingLoginAndJoinsTheQueueThread)
{
    // Nothing listens there: the login keeps failing and retrying.
    useHost("localhost:1");
    ASSERT_TRUE(AccountCredentials::save(store.get(), baseString("pilot"), baseString("s3cret")));
    auto client = newClient(0);
    // Static: a thread left running would raise it after the test.
    static std::atomic<bool> queueThreadEnded;
    queueThreadEnded = false;
    auto probe = adoptRef(new ProbeOperation(client.get(), false));
    probe->threadEnded = &queueThreadEnded;
    client->addOperation(probe.get());
    ASSERT_TRUE(probe->ran.wait());
    client->start();
    const auto retries = [&] {
        return std::count(states.texts.begin(), states.texts.end(), Client::kStateConnectionError);
    };
    ASSERT_TRUE(pumpUntil([&] { return retries() >= 2; }));

    client->shutdown();
    // The queue's thread has ended, not merely been asked to.
    EXPECT_TRUE(queueThreadEnded);
    // Work added later is dropped, not run on a new thread.
    auto late = adoptRef(new ProbeOperation(client.get(), false));
    client->addOperation(late.get());
    EXPECT_EQ(late->retainCount(), 1);
}

TEST_F(OnlineServicesDiscoveryTest, RetriesEveryThirtySecondsOfTheClockUntilTheServicesAnswer)
{
    FakeServices fake({"--account", "pilot:s3cret", "--fail-schema", "2"});
    ASSERT_TRUE(fake.ok());
    useServices(fake, "pilot", "s3cret");
    const double started = clock.wallSeconds();
    auto client = newClient(1);
    const std::vector<std::string> expected = {
        Client::kStateStarting,        Client::kStateLoggingIn, Client::kStateConnectionError, Client::kStateLoggingIn,
        Client::kStateConnectionError, Client::kStateLoggingIn, loggedInAs("pilot")};
    ASSERT_TRUE(pumpStates(expected.size()));
    EXPECT_EQ(states.texts, expected);
    ASSERT_TRUE(pumpUntil([&] { return client->isLoggedIn(); }));
    // Two waits of the retry interval on the installed clock, nothing more.
    EXPECT_EQ(clock.wallSeconds() - started, 2 * Client::kRetryInterval);
    EXPECT_EQ(fake.calls("auth_login").size(), 1u);
}

TEST_F(OnlineServicesDiscoveryTest, ThePasswordGoesOutOnlyAsItsLowerCaseMd5Digest)
{
    const char* password = "P\xc3\xa2ss w\xc3\xb6rd 1";
    FakeServices fake({"--account", std::string("pilot:") + password});
    ASSERT_TRUE(fake.ok());
    useServices(fake);
    auto client = newClient(0);
    // The fake compares with its own digest of the password's bytes.
    EXPECT_EQ(client->login(baseString("pilot"), baseString(password)), 0);
    EXPECT_TRUE(client->registerUser(baseString("a@example.org"), baseString("a@example.org"), baseString("newpilot"),
                                     baseString(password)));

    const auto logins = fake.calls("auth_login");
    const auto registrations = fake.calls("auth_register");
    ASSERT_EQ(logins.size(), 1u);
    ASSERT_EQ(registrations.size(), 1u);
    const std::string digest = parameterText(logins[0].get(), "password");
    EXPECT_TRUE(isLowerHexDigest(digest)) << digest;
    EXPECT_EQ(parameterText(registrations[0].get(), "password"), digest);
    EXPECT_EQ(parameterText(registrations[0].get(), "username"), "newpilot");
    EXPECT_EQ(fake.recordText().find("w\xc3\xb6rd"), std::string::npos);
    // A wrong password is refused and leaves the flag down.
    EXPECT_EQ(client->login(baseString("pilot"), baseString("wrong")), 1);
    EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(OnlineServicesDiscoveryTest, TheLoginGoesOnlyToTheConfiguredHostOverHttps)
{
    // An account service announced on plain HTTP at another host: the
    // password must never reach it.
    ScriptedHttpServer elsewhere;
    elsewhere.setResource("/API/auth", R"({"data":{"result":true}})");
    FakeServices fake({"--account", "pilot:s3cret", "--auth-url", elsewhere.url("/API/auth")});
    ASSERT_TRUE(fake.ok());
    useServices(fake);
    auto client = newClient(0);
    EXPECT_EQ(client->login(baseString("pilot"), baseString("s3cret")), -1);
    EXPECT_FALSE(client->registerUser(baseString("a@b.c"), baseString("a@b.c"), baseString("u"), baseString("p")));
    EXPECT_EQ(elsewhere.requestCount(), 0);
    EXPECT_FALSE(client->isLoggedIn());
    // The schemas come from the one configured host.
    EXPECT_EQ(textOf(client->environment()->servicesHost()), fake.authority());
}

TEST_F(OnlineServicesDiscoveryTest, ANamedServiceIsObtainedOnceEvenWhenTwoThreadsAsk)
{
    FakeServices fake;
    ASSERT_TRUE(fake.ok());
    useServices(fake);
    auto client = newClient(0);

    BaseInstance* found[2] = {nullptr, nullptr};
    std::barrier together(2);
    auto ask = [&](int index) {
        BaseAutoreleasePool threadPool;
        together.arrive_and_wait();
        found[index] = client->getService(baseString("addons"));
    };
    std::thread first(ask, 0);
    std::thread second(ask, 1);
    first.join();
    second.join();
    ASSERT_NE(found[0], nullptr);
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(client->getService(baseString("addons")), found[0]);
    EXPECT_EQ(fake.calls("addons").size(), 1u);

    // A name the root does not know: null, and asked again next time.
    EXPECT_EQ(client->getService(baseString("nosuch")), nullptr);
    EXPECT_EQ(client->getService(baseString("nosuch")), nullptr);
    // The dedicated getters keep theirs too.
    EXPECT_EQ(client->trackingService(), client->trackingService());
    EXPECT_EQ(fake.calls("tracking").size(), 1u);
}

TEST_F(OnlineServicesDiscoveryTest, NamedServicesAreAskedAgainAfterAFailure)
{
    FakeServices fake({"--fail-schema", "1"});
    ASSERT_TRUE(fake.ok());
    useServices(fake);
    auto client = newClient(0);
    EXPECT_EQ(client->getService(baseString("reruduzi")), nullptr);
    BaseInstance* service = client->getService(baseString("reruduzi"));
    EXPECT_NE(service, nullptr);
    EXPECT_EQ(client->getService(baseString("reruduzi")), service);
    EXPECT_EQ(fake.calls("reruduzi").size(), 1u);
}

TEST_F(OnlineServicesDiscoveryTest, FilesGoUpAndComeBackAndFailuresGivePlainResults)
{
    FakeServices fake;
    ASSERT_TRUE(fake.ok());
    useServices(fake);
    auto client = newClient(0);
    const std::string content("route\0bytes\xff", 12);
    BaseBuffer bytes(content.data(), static_cast<uint32_t>(content.size()));
    EXPECT_TRUE(client->addFile(&bytes, baseString("route"), baseString("/routes"), baseString("alps.plrt"),
                                baseString("sync-1")));
    BaseArray* files = client->getFiles(baseString("route"), nullptr, nullptr);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->count(), 1u);
    EXPECT_EQ(textOf(BaseDictionary::stringForCStringKey(static_cast<BaseDictionary*>(files->firstObject()),
                                                         "filename", nullptr)),
              "alps.plrt");
    EXPECT_EQ(textOf(client->getFile(baseString("sync-1"))), content);
    EXPECT_EQ(client->getFile(baseString("no-such-id")), nullptr);

    // Nothing listens on the host: an empty list, no file, no upload.
    useHost("localhost:1");
    auto unreachable = newClient(0);
    BaseArray* none = unreachable->getFiles(nullptr, nullptr, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count(), 0u);
    EXPECT_EQ(unreachable->getFile(baseString("sync-1")), nullptr);
    EXPECT_FALSE(unreachable->addFile(&bytes, baseString("route"), baseString("/"), baseString("a"), baseString("s")));
    EXPECT_EQ(unreachable->login(baseString("pilot"), baseString("s3cret")), -1);
    EXPECT_EQ(textOf(unreachable->stateText()), Client::kStateConnectionError);
}

}  // namespace
