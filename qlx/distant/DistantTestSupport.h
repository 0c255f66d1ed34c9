// Helpers shared by the tests of the distant-object transport (header only,
// not part of the library): a server and a logged-in client on loopback,
// a vault that answers the peer's transactions, a transaction of the tests'
// own, a settable transaction clock and the process's thread count.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/ConcurrentTransactionsCenter.h"
#include "qlx/distant/ConcurrentTransactionsCenterDelegate.h"
#include "qlx/distant/DistantCodes.h"
#include "qlx/distant/DistantDirectoryContentTransaction.h"
#include "qlx/distant/DistantObjectTransaction.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/http/LoginManager.h"
#include "qlx/net/NetTestSupport.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/thread/ThreadTestSupport.h"

constexpr int32_t kTestTransfer = fourCharCode("xfer");
constexpr const char* kTestIdentity = "distant-test-client";
constexpr const char* kTestUser = "pilot";
constexpr const char* kTestPassword = "5f4dcc3b5aa765d61d8327deb882cf99";

// Each entry of a listing's "pathsList": its name and its value for the key
// ("-" when it has none).
inline std::map<std::string, std::string> listedEntries(DistantObjectTransaction* listing, const char* key)
{
    std::map<std::string, std::string> entries;
    auto* list = dynamic_cast<BaseArray*>(listing->objectForCStringKey("pathsList"));
    for (BaseArray::ConstIterator it(list); list && it; it.next()) {
        auto* attributes = static_cast<BaseDictionary*>(it.object());
        BaseString* value = attributes->stringForCStringKey(key, nullptr);
        entries[std::string(attributes->stringForCStringKey("fa_name", nullptr)->view())] =
            value ? std::string(value->view()) : "-";
    }
    return entries;
}

// The threads of this process that the transport makes (named after their
// objects' classes: endpoints, multiplexers, transactions and their readers,
// listening sockets); the sanitizers' own threads do not count.
inline int transportThreadCount()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        for (const char* prefix : {"Distant", "Concurrent", "BaseSerializer", "IODriver"})
            count += name.rfind(prefix, 0) == 0;
    }
    return count;
}

// While it lives, transactions read the time from it (starting at the
// system's), so deadlines pass when the test says.
class ManualTransactionClock {
public:
    ManualTransactionClock()
    {
        seconds().store(static_cast<int32_t>(std::time(nullptr)));
        DistantObjectTransaction::setClock([] { return seconds().load(); });
    }
    ~ManualTransactionClock() { DistantObjectTransaction::setClock(nullptr); }
    void advance(int32_t by) { seconds().fetch_add(by); }

private:
    static std::atomic<int32_t>& seconds()
    {
        static std::atomic<int32_t> value {0};
        return value;
    }
};

// A transaction of the tests ("xfer"): the requester sends its request (any
// entries, files among them); the answering twin keeps what it received and
// answers success with the end flag, or, told not to answer, stays open.
class TestTransaction : public DistantObjectTransaction {
public:
    explicit TestTransaction(BaseDictionary* request = nullptr)
        : DistantObjectTransaction(kTestTransfer), request_(retain(request))
    {
    }
    ~TestTransaction() override
    {
        release(request_);
        release(received_);
    }

    void begin() override
    {
        DistantObjectTransaction::begin();
        BaseDictionary* message = newRequestMessage();
        if (request_)
            message->addEntriesFromDictionary(request_);
        // Refused only when the test has closed the transaction already.
        (void)sendMessage(message);
    }
    void handleRequest(BaseDictionary* message) override
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            setRetained(received_, message);
        }
        if (answers) {
            // Refused only when the test has closed the transaction already.
            (void)sendSuccessResponse(true);
            finish();
        }
    }
    void updateProgress(int64_t bytes) override
    {
        DistantObjectTransaction::updateProgress(bytes);
        if (onProgress)
            onProgress(bytes);
    }
    BaseRef<BaseDictionary> received()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return BaseRef<BaseDictionary>::retain(received_);
    }

    bool answers = true;
    std::function<void(int64_t)> onProgress;

private:
    BaseDictionary* request_;
    std::mutex lock_;
    BaseDictionary* received_ = nullptr;
};

// Records what a multiplexer tells its owner.
class RecordingTransactionsDelegate : public ConcurrentTransactionsCenterDelegate {
public:
    DistantObjectTransaction* transactionForCode(int32_t type, int32_t) override
    {
        if (makeTwin)
            return makeTwin(type);
        return nullptr;
    }
    void transactionDidStart(DistantObjectTransaction*) override { ++started; }
    void transactionDidEnd(DistantObjectTransaction*) override { ++ended; }
    void transactionDidFail(DistantObjectTransaction*, BaseString* error) override
    {
        std::lock_guard<std::mutex> guard(lock);
        errors.push_back(std::string(error->view()));
        ++failed;
    }
    void centerDidClose(DistantObjectsCenter*) override { ++closed; }

    std::function<DistantObjectTransaction*(int32_t)> makeTwin;
    std::atomic<int> started {0};
    std::atomic<int> ended {0};
    std::atomic<int> failed {0};
    std::atomic<int> closed {0};
    std::mutex lock;
    std::vector<std::string> errors;
};

// The server's delegate: one multiplexer per client, whose twins are made by
// `twins` (rooted at `root`). Stops and lets go of its multiplexers when it
// goes.
class TestVault : public DistantObjectDelegate {
public:
    ~TestVault() override { closeAll(); }

    bool acceptConnection(DistantObjectsCenter*) override { return accepts; }
    void didConnect(DistantObjectsCenter* center) override
    {
        auto* multiplexer = new ConcurrentTransactionsCenter(center, &twins);
        std::lock_guard<std::mutex> guard(lock_);
        multiplexers_.push_back(multiplexer);
    }
    void closeAll()
    {
        std::vector<ConcurrentTransactionsCenter*> multiplexers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            multiplexers.swap(multiplexers_);
        }
        for (ConcurrentTransactionsCenter* multiplexer : multiplexers) {
            multiplexer->setDelegate(nullptr);
            multiplexer->stop();
            release(multiplexer);
        }
    }
    BaseRef<ConcurrentTransactionsCenter> multiplexer(size_t index)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return index < multiplexers_.size() ? BaseRef<ConcurrentTransactionsCenter>::retain(multiplexers_[index]) : nullptr;
    }
    size_t connectionCount()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return multiplexers_.size();
    }

    std::atomic<bool> accepts {true};
    RecordingTransactionsDelegate twins;

private:
    std::mutex lock_;
    std::vector<ConcurrentTransactionsCenter*> multiplexers_;
};

// Configures the shared login manager for the tests' client and clears it
// again. The shared manager keeps the flags of its first user.
class TestLogin {
public:
    TestLogin()
    {
        LoginManager* manager = LoginManager::sharedManager(5);
        manager->removeAllUsers();
        manager->removeAllAllowedUserAgents();
        manager->addAllowedUserAgent(baseString(kTestIdentity));
        manager->addUser(baseString(kTestUser), baseString(kTestPassword));
    }
    ~TestLogin()
    {
        LoginManager::sharedManager(5)->removeAllUsers();
        LoginManager::sharedManager(5)->removeAllAllowedUserAgents();
    }
    static int login(DistantObjectsCenter* client)
    {
        return client->login(baseString(kTestIdentity), baseString(kTestUser), baseString(kTestPassword));
    }
};

// A server on 127.0.0.1 with a vault, and a client logged in to it whose
// transactions run through `client` (a multiplexer).
class DistantPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        baseline_ = transportThreadCount();
        vault = BaseRef<TestVault>::adopt(new TestVault());
        vault->twins.makeTwin = [this](int32_t type) -> DistantObjectTransaction* {
            DistantObjectTransaction* twin = nullptr;
            if (type == kDistantFolderListing)
                twin = new DistantDirectoryContentTransaction(nullptr);
            else if (type == kTestTransfer)
                twin = newTestTwin();
            if (twin)
                twin->setRootPath(baseString(serverRoot.path().c_str()));
            return twin;
        };
        server = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
        server->setDeviceName(baseString("Test device"));
        server->setDelegate(vault.get());
        connect();
    }
    void TearDown() override
    {
        disconnect();
        server->close();
        vault->closeAll();
        releaseTwins();
        server = nullptr;
        vault = nullptr;
        // Every thread of the test has ended.
        EXPECT_TRUE(awaitCondition([&] { return transportThreadCount() <= baseline_; }));
    }

    void connect()
    {
        BaseAutoreleasePool pool;
        clientCenter = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createClient("127.0.0.1", server->port()));
        ASSERT_TRUE(clientCenter);
        ASSERT_EQ(TestLogin::login(clientCenter.get()), 0);
        client = BaseRef<ConcurrentTransactionsCenter>::adopt(
            new ConcurrentTransactionsCenter(clientCenter.get(), &clientEvents));
        ASSERT_TRUE(awaitCondition([&] { return vault->connectionCount() > 0; }));
    }
    // The connection closes first: a send waiting on the peer then ends.
    void disconnect()
    {
        if (clientCenter)
            clientCenter->close();
        if (client)
            client->stop();
        client = nullptr;
        clientCenter = nullptr;
    }
    // The answering twin of a TestTransaction; kept in `twins` for the test.
    virtual DistantObjectTransaction* newTestTwin()
    {
        auto* twin = new TestTransaction();
        if (prepareTwin)
            prepareTwin(twin);
        std::lock_guard<std::mutex> guard(twinsLock);
        twins.push_back(BaseRef<TestTransaction>::retain(twin));
        return twin;
    }
    // Starts the transaction on the client and waits until it has ended.
    bool run(DistantObjectTransaction* transaction)
    {
        client->addTransaction(transaction, true);
        return awaitCondition([&] { return transaction->state() < 0; });
    }
    // Lets go of the twins kept; one no multiplexer holds any more ends here,
    // its reading thread with it.
    void releaseTwins()
    {
        std::vector<BaseRef<TestTransaction>> released;
        std::lock_guard<std::mutex> guard(twinsLock);
        released.swap(twins);
    }
    // The state of the twin, or Idle while it does not exist yet.
    int32_t twinState(size_t index)
    {
        BaseRef<TestTransaction> found = twin(index);
        TestTransaction* transaction = found.get();
        return transaction ? transaction->state() : int32_t(DistantObjectTransaction::Idle);
    }
    BaseRef<TestTransaction> twin(size_t index)
    {
        std::lock_guard<std::mutex> guard(twinsLock);
        return index < twins.size() ? twins[index] : nullptr;
    }

    BaseAutoreleasePool pool_;
    TestLogin login;
    TemporaryFolder serverRoot {"pelindor-distant-server"};
    TemporaryFolder clientRoot {"pelindor-distant-client"};
    BaseRef<TestVault> vault;
    BaseRef<DistantObjectsCenter> server;
    BaseRef<DistantObjectsCenter> clientCenter;
    RecordingTransactionsDelegate clientEvents;
    BaseRef<ConcurrentTransactionsCenter> client;
    std::function<void(TestTransaction*)> prepareTwin;
    std::mutex twinsLock;
    std::vector<BaseRef<TestTransaction>> twins;

private:
    int baseline_ = 0;
};
