/*
 * Runs servers and clients against each other on loopback, from login codes and the time limit to
 * object traffic, closing, the login settings and the DNS-SD announcement. A client gets its login
 * reply before the server hands over or keeps the endpoint, so the tests poll with awaitCondition
 * for whatever happens on the server's threads. One delegate records the endpoints and objects it
 * is given and closes those endpoints itself; the other halts inside a call, so that a test can
 * clear the delegate at that very moment.
 */
#include "qlx/distant/DistantObjectsCenter.h"

#include <gtest/gtest.h>

#include <thread>

#include "qlx/core/BaseNumber.h"
#include "qlx/distant/DistantLoginSettings.h"
#include "qlx/distant/DistantTestSupport.h"
#include "qlx/notification/DelegateSlotTestSupport.h"
#include "qlx/serializer/BaseSerializer.h"

namespace {

// Keeps the endpoints it is given and what they read.
class RecordingCenterDelegate : public DistantObjectDelegate {
public:
    // The endpoints do not retain their delegate, so they are closed, and their threads ended,
    // before the recorder goes away.
    ~RecordingCenterDelegate() override { closeAll(); }

    void didConnect(DistantObjectsCenter* center) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        centers_.push_back(BaseRef<DistantObjectsCenter>::retain(center));
        // The recorder serves both as the server's delegate and as that of each endpoint handed to
        // it. This runs on the endpoint's own thread, ahead of its first read, so no object can
        // slip by without a delegate.
        center->setDelegate(this);
    }
    void didReceiveObject(BaseObject* object, DistantObjectsCenter*) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Retained, since the pool in receiveLoop lets go of the object at the end of the turn.
        received_.push_back(BaseRef<BaseObject>::retain(object));
    }
    void centerDidClose(DistantObjectsCenter*) override { ++closed; }

    BaseRef<DistantObjectsCenter> center(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Null until the endpoint has arrived, which is what lets a test poll for it.
        return index < centers_.size() ? centers_[index] : nullptr;
    }
    BaseRef<BaseObject> received(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return index < received_.size() ? received_[index] : nullptr;
    }
    void closeAll()
    {
        std::vector<BaseRef<DistantObjectsCenter>> centers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Taken out under the lock but closed after it is released: close waits for the
            // endpoint's thread, and that thread may itself be waiting for the lock in
            // didReceiveObject.
            centers.swap(centers_);
        }
        for (auto& center : centers)
            center->close();
    }

    std::atomic<int> closed {0};

private:
    std::mutex lock_;
    std::vector<BaseRef<DistantObjectsCenter>> centers_;
    std::vector<BaseRef<BaseObject>> received_;
};

class DistantObjectsCenterTest : public DistantPair {
protected:
    // A new client that sends the request as its login and reads one object.
    BaseRef<BaseObject> rawLogin(BaseObject* request, BaseRef<DistantObjectsCenter>* keep = nullptr)
    {
        // Goes round login() so that a test can send a request login() would never build, such as
        // one with a version or one that is no dictionary. The reply is null when the server
        // closes without answering.
        auto other = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createClient("127.0.0.1", server->port()));
        EXPECT_TRUE(other);
        if (!other)
            return nullptr;
        other->sendObject(request);
        auto reply = BaseRef<BaseObject>::retain(other->serializer()->readObject());
        if (keep)
            *keep = other;
        return reply;
    }
    // A client of the server given, or of the pair's server.
    BaseRef<DistantObjectsCenter> newClient(DistantObjectsCenter* of = nullptr)
    {
        return BaseRef<DistantObjectsCenter>::retain(
            DistantObjectsCenter::createClient("127.0.0.1", (of ? of : server.get())->port()));
    }
    // A server on loopback without a login manager, with the delegate given.
    static BaseRef<DistantObjectsCenter> plainServer(DistantObjectDelegate* delegate = nullptr)
    {
        // Port 0 lets the system choose a free one, which newClient then reads back through
        // port().
        auto plain = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
        if (delegate)
            plain->setDelegate(delegate);
        return plain;
    }
};

TEST_F(DistantObjectsCenterTest, LoginCodesComeFromTheLoginManagerAndTheServer)
{
    // The manager is shared by the whole process and may already exist with other flags, so the
    // third case asks for them: code 3 if the identity is checked, 0 if it is not.
    const bool checksIdentity = LoginManager::sharedManager(5)->checkFlags() & LoginManager::kCheckUserAgent;
    struct Case {
        const char* identity;
        const char* password;
        int expected;
    } cases[] = {
        {kTestIdentity, kTestPassword, 0},
        {kTestIdentity, "wrong", 2},
        {"another client", kTestPassword, checksIdentity ? 3 : 0},
    };
    for (const Case& c : cases) {
        BaseAutoreleasePool pool;
        auto other = newClient();
        ASSERT_TRUE(other);
        EXPECT_EQ(other->login(baseString(c.identity), baseString(kTestUser), baseString(c.password)), c.expected)
            << c.identity << " " << c.password;
        // The name travels only with an accepted login, so a refused client must be left with
        // null.
        if (c.expected == 0)
            EXPECT_EQ(std::string(other->peerDeviceName()->view()), "Test device");
        else
            EXPECT_EQ(other->peerDeviceName(), nullptr);
    }
}

TEST_F(DistantObjectsCenterTest, AProtocolVersionOtherThanZeroIsRefusedWhateverTheCredentials)
{
    // The versions are sent as text. "2" reads as 2 and gives 5 although the credentials are
    // right; "0" passes on to the credentials and gives 0.
    struct Case {
        const char* version;
        int expected;
    } cases[] = {{"2", 5}, {"0", 0}};
    for (const Case& c : cases) {
        BaseAutoreleasePool pool;
        auto* request = new (0) BaseDictionary();
        request->setObjectForCStringKey(baseString(kTestIdentity), "User-Agent");
        request->setObjectForCStringKey(baseString(kTestUser), "Username");
        request->setObjectForCStringKey(baseString(kTestPassword), "Password");
        request->setObjectForCStringKey(baseString(c.version), "Protocol_Version");
        BaseRef<BaseObject> reply = rawLogin(request);
        auto* dictionary = dynamic_cast<BaseDictionary*>(reply.get());
        ASSERT_NE(dictionary, nullptr) << c.version;
        EXPECT_EQ(dictionary->intForCStringKey("Result", -1), c.expected) << c.version;
        // The code has to come back as a number object, even though the version went out as text.
        EXPECT_TRUE(BaseObject::hasClassName(dictionary->objectForCStringKey("Result"), "BaseNumber"));
    }
}

TEST_F(DistantObjectsCenterTest, ARefusingDelegateGetsCodeFourAndTheConnectionCloses)
{
    vault->accepts = false;
    BaseRef<DistantObjectsCenter> other = newClient();
    ASSERT_TRUE(other);
    EXPECT_EQ(TestLogin::login(other.get()), 4);
    // Reading first waits for the server's side to close; only then is the state of the socket
    // worth asking.
    EXPECT_EQ(other->serializer()->readObject(), nullptr);
    EXPECT_TRUE(other->isDisconnected());
}

TEST_F(DistantObjectsCenterTest, ALoginThatIsNotADictionaryGetsNoReplyAndIsDisconnected)
{
    BaseRef<DistantObjectsCenter> other;
    auto* array = new (0) BaseArray();
    // Holds a valid identity, but in an array: answerLogin turns it away by its type and sends
    // nothing.
    array->addObject(baseString(kTestIdentity));
    EXPECT_EQ(rawLogin(array, &other).get(), nullptr);
    EXPECT_TRUE(other->isDisconnected());
}

TEST_F(DistantObjectsCenterTest, AServerThatClosesWithoutReplyingGivesCodeSix)
{
    ListeningSocket listener;
    ASSERT_TRUE(listener);
    auto other = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createClient("127.0.0.1", listener->localPort()));
    ASSERT_TRUE(other);
    // The connection must have been accepted before the listener is dropped, so that what the
    // client meets is a close and not an unanswered connect.
    ASSERT_TRUE(awaitCondition([&] { return listener->clientCount() == 1; }));
    // Dropping its client list closes the accepted connection.
    listener.reset();
    EXPECT_EQ(TestLogin::login(other.get()), 6);
    EXPECT_EQ(other->peerDeviceName(), nullptr);
}

TEST_F(DistantObjectsCenterTest, ASilentClientHoldsUpNobodyAndIsDroppedAtTheTimeLimit)
{
    // Set before the silent client connects, because its endpoint copies the limit when it is
    // made.
    server->setHandshakeTimeLimit(1);
    BaseRef<IOSocketTCP> silent = connectedSocket(server->port());
    ASSERT_TRUE(silent);
    // Another client logs in while the first says nothing.
    BaseRef<DistantObjectsCenter> other = newClient();
    ASSERT_TRUE(other);
    // Succeeds at once because each login runs on its endpoint's own thread, not on the one that
    // accepts.
    EXPECT_EQ(TestLogin::login(other.get()), 0);
    // The silent one is closed by the server once its time is up.
    char byte;
    uint32_t count = 1;
    // Waits up to 5 seconds against a server limit of 1. A read that merely timed out would return
    // false too, so the check that follows makes sure that the connection was really closed.
    EXPECT_FALSE(silent->readWithTimeout(&byte, count, 5));
    EXPECT_FALSE(silent->isConnected());
}

TEST_F(DistantObjectsCenterTest, ObjectsTravelBothWaysAndTheCloseIsToldOnce)
{
    auto recorder = BaseRef<RecordingCenterDelegate>::adopt(new RecordingCenterDelegate());
    auto plain = plainServer(recorder.get());
    auto other = newClient(plain.get());
    ASSERT_TRUE(other);
    ASSERT_EQ(TestLogin::login(other.get()), 0);
    auto clientSide = BaseRef<RecordingCenterDelegate>::adopt(new RecordingCenterDelegate());
    // Given only after the login: it starts the client's reading thread, which would otherwise
    // compete with login for the reply.
    other->setDelegate(clientSide.get());

    auto* hello = new (0) BaseDictionary();
    hello->setCStringForCStringKey("world", "hello");
    hello->setObjectForCStringKey(new (0) BaseNumber(42), "answer");
    other->sendObject(hello);
    ASSERT_TRUE(awaitCondition([&] { return recorder->received(0).get() != nullptr; }));
    EXPECT_TRUE(recorder->received(0)->isEqual(hello));

    // Needs no wait: didConnect ran before the endpoint read its first object, and that object has
    // already been seen.
    BaseRef<DistantObjectsCenter> endpoint = recorder->center(0);
    ASSERT_TRUE(endpoint);
    endpoint->sendObject(baseString("back"));
    ASSERT_TRUE(awaitCondition([&] { return clientSide->received(0).get() != nullptr; }));
    EXPECT_TRUE(clientSide->received(0)->isEqual(baseString("back")));

    other->close();
    EXPECT_TRUE(awaitCondition([&] { return recorder->closed.load() == 1; }));
    // Checked without waiting, unlike the server's side: close returns only after the client's
    // thread has ended, and centerDidClose is that thread's last call.
    EXPECT_EQ(clientSide->closed.load(), 1);
    endpoint = nullptr;
    recorder->closeAll();
    plain->close();
}

// Blocks in its first acceptConnection or didReceiveObject until the test
// lets it proceed; counts every call.
class BlockingCenterDelegate : public DistantObjectDelegate {
public:
    bool acceptConnection(DistantObjectsCenter*) override
    {
        call.block();
        return true;
    }
    void didConnect(DistantObjectsCenter*) override { ++connected; }
    void didReceiveObject(BaseObject*, DistantObjectsCenter*) override
    {
        // Counted before blocking, so the call that is held up is included in the total.
        ++received;
        call.block();
    }
    void centerDidClose(DistantObjectsCenter*) override { ++closed; }

    // Clears the centre's delegate while the blocked call waits; true when
    // the call had ended by the time the clearing returned.
    bool clearWhileBlocked(DistantObjectsCenter* center)
    {
        // delegate() takes no lock, so it can be asked while setDelegate is still waiting for the
        // blocked call to end.
        return call.clearWhileBlocked([&] { center->setDelegate(nullptr); },
                                      [&] { return center->delegate() == nullptr; });
    }

    std::atomic<int> connected {0};
    std::atomic<int> received {0};
    std::atomic<int> closed {0};
    BlockedDelegateCall call;
};

TEST_F(DistantObjectsCenterTest, ClearingTheDelegateWaitsForItsCallAndItIsNeverCalledAgain)
{
    auto recorder = BaseRef<RecordingCenterDelegate>::adopt(new RecordingCenterDelegate());
    auto plain = plainServer(recorder.get());
    auto other = newClient(plain.get());
    ASSERT_TRUE(other);
    ASSERT_EQ(TestLogin::login(other.get()), 0);
    auto blocking = BaseRef<BlockingCenterDelegate>::adopt(new BlockingCenterDelegate());
    other->setDelegate(blocking.get());
    // The login reply goes out before didConnect, so the endpoint may not be recorded yet.
    ASSERT_TRUE(awaitCondition([&] { return recorder->center(0).get() != nullptr; }));
    BaseRef<DistantObjectsCenter> endpoint = recorder->center(0);

    endpoint->sendObject(baseString("first"));
    EXPECT_TRUE(blocking->clearWhileBlocked(other.get()));

    // What follows reaches the next delegate only.
    auto later = BaseRef<RecordingCenterDelegate>::adopt(new RecordingCenterDelegate());
    // The client's thread has kept running without a delegate, so this only puts the new one in
    // place. It has to come before "second" is sent, or that object would be read and dropped.
    other->setDelegate(later.get());
    endpoint->sendObject(baseString("second"));
    ASSERT_TRUE(awaitCondition([&] { return later->received(0).get() != nullptr; }));
    EXPECT_TRUE(later->received(0)->isEqual(baseString("second")));
    endpoint->close();
    EXPECT_TRUE(awaitCondition([&] { return later->closed.load() == 1; }));
    // One call for "first" and none after it; the end of the connection was told to the later
    // delegate alone.
    EXPECT_EQ(blocking->received.load(), 1);
    EXPECT_EQ(blocking->closed.load(), 0);

    other->close();
    endpoint = nullptr;
    recorder->closeAll();
    plain->close();
}

TEST_F(DistantObjectsCenterTest, AServerDelegateClearedDuringALoginIsNotToldOfTheConnection)
{
    auto blocking = BaseRef<BlockingCenterDelegate>::adopt(new BlockingCenterDelegate());
    auto plain = plainServer(blocking.get());
    auto other = newClient(plain.get());
    ASSERT_TRUE(other);
    // No login code is -1, so a login that never finished could not pass for an accepted one.
    int code = -1;
    // The login needs a thread of its own: its reply cannot come while acceptConnection is
    // blocked, and this thread has to do the clearing.
    std::thread login([&] {
        BaseAutoreleasePool pool;
        code = TestLogin::login(other.get());
    });
    EXPECT_TRUE(blocking->clearWhileBlocked(plain.get()));
    login.join();
    // Accepted by the delegate, then kept by the server itself.
    EXPECT_EQ(code, 0);
    // The delegate had agreed before it was cleared, so the login goes through; the handover then
    // finds no delegate and the endpoint joins the server's list, making the count 1.
    EXPECT_TRUE(awaitCondition([&] { return plain->acceptedCenterCount() == 1; }));
    EXPECT_EQ(blocking->connected.load(), 0);
    plain->close();
    other->close();
}

TEST_F(DistantObjectsCenterTest, AServerWithoutDelegateKeepsItsEndpointsUntilItCloses)
{
    auto plain = plainServer();
    auto other = newClient(plain.get());
    ASSERT_TRUE(other);
    EXPECT_EQ(TestLogin::login(other.get()), 0);
    // An empty device name is not reported.
    EXPECT_EQ(other->peerDeviceName(), nullptr);
    ASSERT_TRUE(awaitCondition([&] { return plain->acceptedCenterCount() == 1; }));
    // Read by the kept endpoint and discarded, as nobody is there to take it.
    other->sendObject(baseString("dropped"));
    plain->close();
    // close takes the whole list out under the lock before closing its endpoints, so the count is
    // 0 as soon as it returns.
    EXPECT_EQ(plain->acceptedCenterCount(), 0u);
    EXPECT_EQ(other->serializer()->readObject(), nullptr);
}

TEST(DistantLoginSettingsTest, TheCredentialsAreSettingsWithTheEarlierValuesAsDefaults)
{
    BaseAutoreleasePool pool;
    auto* empty = new (0) BaseDictionary();
    EXPECT_EQ(std::string(DistantLoginSettings::clientIdentity(empty)->view()), DistantLoginSettings::kDefaultClientIdentity);
    EXPECT_EQ(std::string(DistantLoginSettings::loginPassword(empty)->view()), "d47674ac2c7e54972b55dccb0338e717");

    auto* settings = new (0) BaseDictionary();
    settings->setCStringForCStringKey("desk/2", DistantLoginSettings::kClientIdentityKey);
    settings->setCStringForCStringKey(kTestPassword, DistantLoginSettings::kLoginPasswordKey);
    // A manager made just for this test, so the shared one that other tests log in through keeps
    // its settings.
    auto manager = BaseRef<LoginManager>::adopt(new LoginManager(5));
    DistantLoginSettings::configureLoginManager(manager.get(), settings);
    // The user is null in all these calls and code 1 never appears, so with these flags the name
    // is not checked. Once the settings supply values, the default password gives 2 and the
    // default identity 3.
    EXPECT_EQ(manager->checkCredentials(baseString("desk/2"), nullptr, baseString(kTestPassword)), 0);
    EXPECT_EQ(manager->checkCredentials(baseString("desk/2"), nullptr, baseString("d47674ac2c7e54972b55dccb0338e717")),
              2);
    EXPECT_EQ(manager->checkCredentials(baseString(DistantLoginSettings::kDefaultClientIdentity), nullptr,
                                        baseString(kTestPassword)),
              3);
}

}  // namespace

namespace {

TEST(DistantObjectsCenterPublication, AServerWithANameAndATypeIsAnnounced)
{
    BaseAutoreleasePool pool;
    // Exists before the server does, so that the announcement lands in its folder, where the
    // entries are read back.
    TemporaryRegistry registry;
    auto server = BaseRef<DistantObjectsCenter>::retain(
        DistantObjectsCenter::createServer(0, baseString("Test iPad"), baseString("pelin_sync"), "127.0.0.1"));
    std::vector<DNSSDEntry> entries = DNSSDRegistry::liveEntries(registry.folder());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Test iPad");
    // The type is given bare and announced with a leading underscore and the TCP suffix:
    // "pelin_sync" becomes "_pelin_sync._tcp".
    EXPECT_EQ(entries[0].type, "_pelin_sync._tcp");
    // The port announced has to be the one the system chose, not the 0 that was asked for.
    EXPECT_EQ(entries[0].port, server->port());
    const std::string txt = entries[0].txt;
    // Each entry is searched for by itself, so their order in the record does not matter.
    EXPECT_NE(txt.find("priority=30"), std::string::npos);
    EXPECT_NE(txt.find("qtotal=1"), std::string::npos);
    EXPECT_NE(txt.find("txtvers=1"), std::string::npos);
    server->close();
}

}  // namespace
