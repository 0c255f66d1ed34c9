/*
 * Exercises the driver base class directly, without sockets: its failing defaults, the client list
 * with its notifications, and a restart of listening. The accept loop of a bare driver does
 * nothing, so the tests call addClient themselves in place of an accepting thread. Retain counts
 * show whether the list holds or has let go of a client.
 */
#include "qlx/net/IODriverAbstract.h"

#include <gtest/gtest.h>

#include <vector>

#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/net/NetTestSupport.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

// Records the info of every "NEW_CLIENT_CONNECTED_NOTIFICATION".
class ClientNotes : public BaseObject {
public:
    ClientNotes()
    {
        NotificationCenter::defaultCenter()->addObserver(this, BaseString::constantString("NEW_CLIENT_CONNECTED_NOTIFICATION"));
    }
    // Unregisters before the object goes away, so that later posts do not reach a destroyed
    // observer.
    ~ClientNotes() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject* object, BaseObject* info) override
    {
        // Stored as plain pointers without retaining; the tests only compare them.
        objects.push_back(object);
        infos.push_back(info);
        return nullptr;
    }
    std::vector<BaseObject*> objects;
    std::vector<BaseObject*> infos;
};

}  // namespace

TEST(IODriverAbstractTest, ABareDriverHasNothingToReadWriteOrConnect)
{
    auto driver = adoptRef(new IODriverAbstract());
    char byte;
    uint32_t count = 1;
    EXPECT_STREQ(driver->className(), "IODriverAbstract");
    EXPECT_FALSE(driver->read(&byte, count));
    EXPECT_FALSE(driver->write("x", 1));
    EXPECT_FALSE(driver->connect());
    EXPECT_FALSE(driver->hasDataAvailable());
    EXPECT_EQ(driver->newSocket(), nullptr);
    EXPECT_EQ(driver->tell(), -1);
    EXPECT_FALSE(driver->seek(3));
    EXPECT_EQ(driver->size(), -1);
    EXPECT_EQ(driver->connectTimeout, 0);
    EXPECT_FALSE(driver->isConnected());
    EXPECT_EQ(driver->clientCount(), 0u);
    EXPECT_EQ(driver->clientAtIndex(0), nullptr);
    // The driver never listened, so there is no flag to clear and close reports false.
    EXPECT_FALSE(driver->close());
}

TEST(IODriverAbstractTest, ClientsAreKeptAnnouncedAndDroppedByClose)
{
    ClientNotes notes;
    auto driver = adoptRef(new IODriverAbstract());
    ASSERT_TRUE(driver->listen());
    EXPECT_TRUE(driver->isListening());
    auto first = adoptRef(new IODriverAbstract());
    auto second = adoptRef(new IODriverAbstract());
    driver->addClient(first);
    driver->addClient(second);
    EXPECT_EQ(driver->clientCount(), 2u);
    EXPECT_EQ(driver->clientAtIndex(1), second.get());
    // One reference belongs to the test's own variable, the other to the client list.
    EXPECT_EQ(first->retainCount(), 2);
    // Both entries are already there because addClient posts synchronously, and the info is the
    // driver rather than the new client.
    EXPECT_EQ(notes.infos, (std::vector<BaseObject*> {driver.get(), driver.get()}));
    EXPECT_EQ(notes.objects, (std::vector<BaseObject*> {nullptr, nullptr}));

    EXPECT_TRUE(driver->removeClient(first));
    EXPECT_FALSE(driver->removeClient(first));
    // Back to the test's own reference: the list released the client on removal, and the failed
    // second removal changed nothing.
    EXPECT_EQ(first->retainCount(), 1);
    // The remaining client moved up from index 1 to 0.
    EXPECT_EQ(driver->clientAtIndex(0), second.get());

    EXPECT_TRUE(driver->close());
    EXPECT_FALSE(driver->isListening());
    EXPECT_EQ(driver->clientCount(), 0u);
    // close released the list and with it the reference to the client that was still in it.
    EXPECT_EQ(second->retainCount(), 1);
    // The first close cleared the listening flag, so a repeat has nothing to do.
    EXPECT_FALSE(driver->close());
}

TEST(IODriverAbstractTest, ListeningAgainStartsWithAnEmptyList)
{
    auto driver = adoptRef(new IODriverAbstract());
    ASSERT_TRUE(driver->listen());
    auto client = adoptRef(new IODriverAbstract());
    driver->addClient(client);
    // The bare accept loop returns at once; the thread has to be stopped
    // before it can start again.
    driver->waitForState(BaseThread::Finished);
    ASSERT_TRUE(driver->stop());
    ASSERT_TRUE(driver->listen());
    // The client was never removed and close was not called, so the empty list and the count of 1
    // both come from the reset at the start of listen.
    EXPECT_EQ(driver->clientCount(), 0u);
    EXPECT_EQ(client->retainCount(), 1);
}
