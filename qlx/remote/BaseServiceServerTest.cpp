/*
 * Runs a BaseEnvironment as the delegate of a real distant-object server on the loopback address
 * and talks to it through a logged-in client. Requests are sent as JSON text, and the answers,
 * which arrive on another thread, are collected by AnswerRecorder and awaited by count. The tests
 * cover which requests get an answer, the check of call arguments, the limit of one peer, and the
 * replacement of a handler in the middle of a request.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "qlx/distant/DistantTestSupport.h"
#include "qlx/notification/DelegateSlotTestSupport.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseInstance.h"
#include "qlx/remote/RemoteTestSupport.h"

namespace {

// A client's delegate that keeps every object the server sends.
class AnswerRecorder : public DistantObjectDelegate {
public:
    void didReceiveObject(BaseObject* object, DistantObjectsCenter*) override
    {
        // Objects arrive on the client connection's thread while the test polls answers(), so both
        // sides take the lock, and the reader gets a copy.
        std::lock_guard<std::mutex> guard(lock_);
        answers_.push_back(jsonText(object));
    }
    std::vector<std::string> answers()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return answers_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> answers_;
};

// The environment as the delegate of a distant-object server on 127.0.0.1,
// and a logged-in client.
class BaseServiceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, which connect() reads back from the server.
        server_ = retainRef(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
        server_->setDelegate(environment_.get());
        client_ = connect();
        // A fatal failure here skips the test body but not TearDown, which is why TearDown checks
        // client_ before closing it.
        ASSERT_TRUE(client_);
        client_->setDelegate(&recorder_);
    }
    void TearDown() override
    {
        if (client_)
            client_->close();
        server_->close();
        // The environment's connection is closed before the last reference is dropped, because its
        // thread calls the environment and a destructor cannot hold such a call off.
        environment_->closeConnection();
        // "echo" is the name the instance gets in the test of checked calls; it is set to null
        // while the environment still exists.
        environment_->setValueForKey(nullptr, BaseString::fromLiteral("echo"));
        environment_ = nullptr;
    }

    BaseRef<DistantObjectsCenter> connect()
    {
        auto client = retainRef(DistantObjectsCenter::createClient("127.0.0.1", server_->port()));
        // Login returns 0 on success; any other result gives an empty reference, which the callers
        // assert on.
        if (!client || TestLogin::login(client.get()) != 0)
            return {};
        return client;
    }

    void send(const std::string& request)
    {
        auto value = json(request);
        client_->sendObject(value.get());
    }
    // The answers once there are `count` of them.
    std::vector<std::string> awaitAnswers(size_t count)
    {
        // A timeout is recorded as a failure without ending the test, so the comparison that
        // follows still shows which answers did arrive.
        EXPECT_TRUE(awaitCondition([&] { return recorder_.answers().size() >= count; }));
        return recorder_.answers();
    }

    BaseAutoreleasePool pool_;
    TestLogin login_;
    AnswerRecorder recorder_;
    BaseRef<BaseEnvironment> environment_ = adoptRef(new BaseEnvironment());
    BaseRef<DistantObjectsCenter> server_;
    BaseRef<DistantObjectsCenter> client_;
};

}  // namespace

TEST_F(BaseServiceServerTest, AnswersRequestsThatNameASource)
{
    auto settings = json(R"({"units":"metric"})");
    environment_->setValueForKey(settings.get(), BaseString::fromLiteral("settings"));
    // Five requests give three answers. This one names no source and the array below is not a
    // request, so both stay silent; an answer to either would come before "s3" and break the
    // expected list. An unknown global and an unknown method are both answered with null.
    send(R"({"method":"getGlobal","args":{"globalName":"settings"}})");
    send(R"({"method":"getGlobal","args":{"globalName":"settings"},"source":"s1"})");
    send(R"({"method":"getGlobal","args":{"globalName":"none"},"source":"s2"})");
    send(R"(["not","a","request"])");
    send(R"({"method":"other","source":"s3"})");
    const std::vector<std::string> answers = awaitAnswers(3);
    EXPECT_EQ(answers, std::vector<std::string>({jsonText(json(R"({"object":"s1","result":{"units":"metric"}})").get()),
                                                 jsonText(json(R"({"object":"s2","result":null})").get()),
                                                 jsonText(json(R"({"object":"s3","result":null})").get())}));
}

TEST_F(BaseServiceServerTest, CallsAreCheckedAgainstTheMethodsParameters)
{
    auto schema = json(R"({"type":"object","methods":{"getContent":{"parameters":[{"type":"string"}]}}})");
    auto content = json(R"({"v":1})");
    // The reference is held to the end of the test, so the instance exists while the calls are
    // made.
    auto instance = adoptRef(environment_->newInstance(schema.get(), content.get(), BaseString::fromLiteral("echo"), nullptr));
    // The declared parameter is a string, so 5 is refused and "x" is accepted. A refused argument,
    // a missing object and an undeclared method look the same to the client: a null result under
    // the request's own source.
    send(R"({"method":"call","args":{"object":"echo","method":"getContent","arguments":[5]},"source":"bad"})");
    send(R"({"method":"call","args":{"object":"echo","method":"getContent","arguments":["x"]},"source":"good"})");
    send(R"({"method":"call","args":{"object":"missing","method":"getContent","arguments":["x"]},"source":"none"})");
    send(R"({"method":"call","args":{"object":"echo","method":"undeclared","arguments":[]},"source":"undeclared"})");
    const std::vector<std::string> answers = awaitAnswers(4);
    EXPECT_EQ(answers, std::vector<std::string>({jsonText(json(R"({"object":"bad","result":null})").get()),
                                                 jsonText(json(R"({"object":"good","result":{"v":1}})").get()),
                                                 jsonText(json(R"({"object":"none","result":null})").get()),
                                                 jsonText(json(R"({"object":"undeclared","result":null})").get())}));
}

TEST_F(BaseServiceServerTest, OnePeerAtATimeAndOnlyAfterTheLogin)
{
    // The client's login can return before the server has run didConnect. Without this wait the
    // second peer might be taken as the first.
    ASSERT_TRUE(awaitCondition([&] { return environment_->hasConnection(); }));
    // A second logged-in peer is closed; the first keeps its connection.
    auto second = connect();
    ASSERT_TRUE(second);
    auto secondRecorder = adoptRef(new AnswerRecorder());
    second->setDelegate(secondRecorder.get());
    // The second login succeeds, and the server then closes that connection because it already
    // holds one.
    EXPECT_TRUE(awaitCondition([&] { return second->isDisconnected(); }));
    second->close();

    // A peer with a wrong password is refused at the login.
    auto intruder = retainRef(DistantObjectsCenter::createClient("127.0.0.1", server_->port()));
    ASSERT_TRUE(intruder);
    EXPECT_NE(intruder->login(baseString(kTestIdentity), baseString(kTestUser), baseString("wrong")), 0);
    intruder->close();

    // The first peer must still be answered after both the extra peer and the failed login.
    send(R"({"method":"getGlobal","args":{"globalName":"none"},"source":"still"})");
    EXPECT_EQ(awaitAnswers(1), std::vector<std::string>({jsonText(json(R"({"object":"still","result":null})").get())}));

    client_->close();
    // The server learns of the close on its own thread, so the connection is awaited and not
    // checked at once.
    EXPECT_TRUE(awaitCondition([&] { return !environment_->hasConnection(); }));
}

namespace {

// A handler whose first request blocks until the test lets it go; answers null.
struct BlockingHandler : BaseObject {
    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
    {
        ++requests;
        // Holds the connection's thread inside the handler, so the test can replace the handler
        // while a request is under way.
        call.block();
        return nullptr;
    }
    // Atomic because the connection's thread counts and the test's thread reads.
    std::atomic<int> requests {0};
    BlockedDelegateCall call;
};

}  // namespace

TEST_F(BaseServiceServerTest, ReplacingTheHandlerWaitsForTheRequestItAnswers)
{
    auto settings = json(R"({"units":"metric"})");
    environment_->setValueForKey(settings.get(), BaseString::fromLiteral("settings"));
    auto handler = adoptRef(new BlockingHandler());
    environment_->setHandler(handler.get());
    send(R"({"method":"getGlobal","args":{"globalName":"settings"},"source":"blocked"})");
    // The first function replaces the handler during the blocked request; the second tells whether
    // the environment has become the handler again.
    EXPECT_TRUE(handler->call.clearWhileBlocked([&] { environment_->setHandler(nullptr); },
                                                [&] { return environment_->handler() == environment_.get(); }));
    // The server answers the next request itself.
    send(R"({"method":"getGlobal","args":{"globalName":"settings"},"source":"next"})");
    // The null for "blocked" shows that the old handler finished its request, since the
    // environment would have returned the settings, as it does for "next".
    EXPECT_EQ(awaitAnswers(2),
              std::vector<std::string>({jsonText(json(R"({"object":"blocked","result":null})").get()),
                                        jsonText(json(R"({"object":"next","result":{"units":"metric"}})").get())}));
    // A count of 1 shows that the second request did not reach the replaced handler.
    EXPECT_EQ(handler->requests.load(), 1);
}
