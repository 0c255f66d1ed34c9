/*
 * Exercises the shared socket code over real loopback traffic: reading, writing, time limits,
 * closing from another thread, connecting, listening, client limits and the announcing of a
 * service. The tests of reading and writing start from a Connection, which hands out both ends of
 * one link, so that bytes written on one end can be checked on the other. Clients are accepted on
 * the server's own thread, so a test waits through waitForClients before it uses the server's
 * side. The count passed to a read goes in as the size wanted and comes back as the size got, so
 * it has to be set again before the next read.
 */
#include "qlx/net/IOSocketAbstract.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <set>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/net/NetTestSupport.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/thread/BaseThreadManager.h"

namespace {

// One connection over loopback: the listening server, the client that
// connected and the server's side of it (taken from the list as servers do).
struct Connection {
    // The order matters: the collector is attached before the client connects, so the new client
    // cannot arrive ahead of it, and client(0) is asked for only after waitForClients has seen
    // one. When a step fails the constructor stops there, accepted stays null and the object
    // converts to false, which is why tests begin with ASSERT_TRUE(c).
    Connection()
    {
        if (!server)
            return;
        collector = adoptRef(new ClientCollector(server));
        client = connectedSocket(server->localPort());
        if (client && collector->waitForClients(1))
            accepted = collector->client(0);
    }
    explicit operator bool() const { return accepted != nullptr; }

    // Declared first, so it is destroyed last, after the client and after the collector that was
    // built on it.
    ListeningSocket server;
    BaseRef<ClientCollector> collector;
    BaseRef<IOSocketTCP> client;
    // A plain pointer that this struct neither retains nor releases.
    IOSocketAbstract* accepted = nullptr;
};

// Sends the characters without a terminating zero, so the other end has to ask for exactly
// text.size() bytes.
bool writeText(IOSocketAbstract* socket, const std::string& text)
{
    return socket->write(text.data(), static_cast<uint32_t>(text.size()));
}

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort()
{
    ListeningSocket socket;
    // Read before the close, because a socket without a descriptor reports port 0.
    const uint16_t port = socket->localPort();
    socket->close();
    return port;
}

// Builds the options a listening socket is announced with. A null type or name leaves its key out
// altogether, which is how the tests make incomplete options. Nobody releases the result by hand;
// each test that calls this opens a BaseAutoreleasePool first.
BaseDictionary* publicationOptions(const char* type, const char* name, BaseDictionary* txt)
{
    auto* options = new (0) BaseDictionary();
    if (type)
        options->setCStringForCStringKey(type, "MDNS_SERVICE_TYPE");
    if (name)
        options->setCStringForCStringKey(name, "MDNS_SERVICE_NAME");
    options->setObjectForCStringKey(txt, "SOCKET_TXT_RECORD_ENTRIES");
    return options;
}

BaseDictionary* serverTXTEntries()
{
    auto* txt = new (0) BaseDictionary();
    txt->setCStringForCStringKey("1", "txtvers");
    txt->setCStringForCStringKey("1", "qtotal");
    txt->setCStringForCStringKey("30", "priority");
    return txt;
}

// The value found is a pointer and a length with no terminating zero, so it is copied by length. A
// missing key gives "(absent)", which keeps it apart from a key whose value is empty.
std::string txtValue(const std::string& txt, const char* key)
{
    uint8_t length = 0;
    const void* value = txtRecordValue(static_cast<uint16_t>(txt.size()), txt.data(), key, &length);
    return value ? std::string(static_cast<const char*>(value), length) : "(absent)";
}

}  // namespace

TEST(IOSocketAbstractTest, BytesTravelBothWays)
{
    BaseAutoreleasePool pool;
    Connection c;
    ASSERT_TRUE(c);
    EXPECT_TRUE(c.client->isConnected());
    EXPECT_TRUE(c.accepted->isConnected());
    EXPECT_STREQ(c.accepted->className(), "IODriverAbstract");
    EXPECT_STREQ(BaseString::stringWithFormat("%S", c.accepted->peerAddress())->cString(), "127.0.0.1");
    EXPECT_STREQ(BaseString::stringWithFormat("%S", c.client->peerAddress())->cString(), "127.0.0.1");
    // A socket has no position and no known length, so the file-like calls answer -1 or false.
    EXPECT_EQ(c.client->tell(), -1);
    EXPECT_FALSE(c.client->seek(0));
    EXPECT_EQ(c.client->size(), -1);

    ASSERT_TRUE(writeText(c.client, "hello"));
    char text[6] = {};
    uint32_t count = 5;
    ASSERT_TRUE(c.accepted->readWithTimeout(text, count, 5));
    EXPECT_EQ(std::string(text, count), "hello");

    // Far more than the socket buffers hold, each way at once.
    std::string up(3 << 20, '\0');
    std::string down(3 << 20, '\0');
    // Each direction gets its own byte pattern, so data that ended up on the wrong side would not
    // compare equal. Byte 1 is 7 going up and 13 coming down.
    for (std::size_t i = 0; i < up.size(); ++i) {
        up[i] = static_cast<char>(i * 7);
        down[i] = static_cast<char>(i * 13);
    }
    // Both writes and both reads have to run at the same time. With 3 MiB going each way, a write
    // cannot finish until the other end reads, so doing these one after the other on a single
    // thread would block for good. The fourth transfer runs on the test's own thread.
    auto sending = std::async(std::launch::async, [&] { return writeText(c.client, up); });
    auto answering = std::async(std::launch::async, [&] { return writeText(c.accepted, down); });
    std::string received(up.size(), '\0');
    std::string answered(down.size(), '\0');
    auto reading = std::async(std::launch::async, [&] {
        return c.client->readFully(answered.data(), static_cast<uint32_t>(answered.size()));
    });
    EXPECT_TRUE(c.accepted->readFully(received.data(), static_cast<uint32_t>(received.size())));
    EXPECT_TRUE(sending.get());
    EXPECT_TRUE(answering.get());
    EXPECT_TRUE(reading.get());
    EXPECT_TRUE(received == up);
    EXPECT_TRUE(answered == down);
}

TEST(IOSocketAbstractTest, ASilentPeerTimesOutAndTheSocketStaysOpen)
{
    Connection c;
    ASSERT_TRUE(c);
    char text[10];
    uint32_t count = sizeof text;
    // Nothing was sent, so the one-second limit runs out. That is a failed read with a count of 0,
    // but not the end of the connection.
    EXPECT_FALSE(c.accepted->readWithTimeout(text, count, 1));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(c.accepted->isConnected());

    ASSERT_TRUE(writeText(c.client, "late"));
    // The failed read left count at 0. Asking for 4 rather than the full 10 lets the read finish
    // as soon as "late" is in, instead of waiting for six more bytes.
    count = 4;
    EXPECT_TRUE(c.accepted->readWithTimeout(text, count, 1));
    EXPECT_EQ(std::string(text, count), "late");
}

TEST(IOSocketAbstractTest, APeerThatClosesEarlyGivesAShortReadAndClosesTheSocket)
{
    // Runs once with a time limit and once without, since both kinds of read must treat the end of
    // the stream alike.
    for (int32_t timeout : {5, kNoTimeLimit}) {
        Connection c;
        ASSERT_TRUE(c);
        ASSERT_TRUE(writeText(c.client, "four"));
        c.client->close();
        char text[10];
        uint32_t count = sizeof text;
        // Ten bytes are wanted, but four arrive before the end of the stream. Data followed by the
        // end counts as success with count at 4, and the same call already marks the socket as not
        // connected. Only the next read, which gets nothing, returns false.
        EXPECT_TRUE(c.accepted->readWithTimeout(text, count, timeout)) << timeout;
        EXPECT_EQ(std::string(text, count), "four");
        EXPECT_FALSE(c.accepted->isConnected());
        count = 1;
        EXPECT_FALSE(c.accepted->read(text, count));
        EXPECT_EQ(count, 0u);
    }
}

TEST(IOSocketAbstractTest, ReadUntilLeavesWhatFollowsTheDelimiterUnread)
{
    for (int32_t timeout : {0, 5}) {
        BaseAutoreleasePool pool;
        Connection c;
        ASSERT_TRUE(c);
        ASSERT_TRUE(writeText(c.client, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
        auto* line = new (0) BaseBuffer();
        ASSERT_TRUE(c.accepted->readUntil("\r\n", line, timeout)) << timeout;
        // The line is 14 characters plus the two-byte delimiter, which stays in the result.
        EXPECT_EQ(textOf(line), "GET / HTTP/1.1\r\n");
        // The remaining 11 bytes, 7 for "Host: x" and 4 for the two line ends, must still be there
        // for another kind of read. The buffer then holds only these, so a read replaces its old
        // contents rather than adding to them.
        ASSERT_TRUE(c.accepted->readExactly(line, 11));
        EXPECT_EQ(textOf(line), "Host: x\r\n\r\n");
    }
}

TEST(IOSocketAbstractTest, ReadUntilStopsAtItsLimitAndAtItsTimeLimit)
{
    BaseAutoreleasePool pool;
    Connection c;
    ASSERT_TRUE(c);
    auto* line = new (0) BaseBuffer();
    ASSERT_TRUE(writeText(c.client, "0123456789"));
    // The last argument caps the bytes taken and the one before it is the time limit. After four
    // bytes without a delimiter the call gives up, yet the buffer keeps "0123" and those bytes are
    // used up.
    EXPECT_FALSE(c.accepted->readUntilWithLimit("\r\n", line, 5, 4));
    EXPECT_EQ(textOf(line), "0123");

    // The six bytes left, then silence: the next byte's wait runs out.
    EXPECT_FALSE(c.accepted->readUntil("\r\n", line, 1));
    EXPECT_EQ(textOf(line), "456789");
    EXPECT_TRUE(c.accepted->isConnected());
}

TEST(IOSocketAbstractTest, WritingToAVanishedPeerFailsAndClosesTheSocket)
{
    Connection c;
    ASSERT_TRUE(c);
    c.accepted->close();
    const std::string block(65536, 'x');
    bool written = true;
    // The first writes may well succeed, because the system accepts bytes before it learns that
    // the peer is gone. The loop therefore writes until one fails, with 1000 blocks of 64 KiB as
    // the upper bound.
    for (int i = 0; i < 1000 && written; ++i)
        written = writeText(c.client, block);
    EXPECT_FALSE(written);
    EXPECT_FALSE(c.client->isConnected());
    // Not connected: false at once, nothing else happens.
    EXPECT_FALSE(c.client->writeWithTimeout("x", 1, 1));
}

// Closing must wake a reader that is blocked in the system, with or without a time limit. The
// 30-second limit is well above the 5 seconds the test waits, so running out of time cannot pass
// for being woken.
TEST(IOSocketAbstractTest, ClosingFromAnotherThreadEndsAReadInProgress)
{
    for (int32_t timeout : {kNoTimeLimit, 30}) {
        Connection c;
        ASSERT_TRUE(c);
        std::atomic<bool> reading {false};
        auto reader = std::async(std::launch::async, [&] {
            char byte;
            uint32_t count = 1;
            // Set just before the call, so the close may land shortly before the read starts or in
            // the middle of it. The read has to return false either way.
            reading = true;
            return c.accepted->readWithTimeout(&byte, count, timeout);
        });
        ASSERT_TRUE(awaitCondition([&] { return reading.load(); }));
        c.accepted->close();
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready) << timeout;
        EXPECT_FALSE(reader.get());
        EXPECT_FALSE(c.accepted->isConnected());
    }
}

TEST(IOSocketAbstractTest, DataIsAvailableOnceThePeerWrote)
{
    Connection c;
    ASSERT_TRUE(c);
    EXPECT_FALSE(c.accepted->hasDataAvailable());
    ASSERT_TRUE(writeText(c.client, "x"));
    // Polled rather than checked once, as the byte may take a moment to reach the other socket.
    EXPECT_TRUE(awaitCondition([&] { return c.accepted->hasDataAvailable(); }));
}

TEST(IOSocketAbstractTest, ATimedConnectFailsWhenRefusedAndClosesItsDescriptor)
{
    for (int32_t timeout : {0, 1}) {
        auto socket = adoptRef(new IOSocketTCP());
        socket->connectTimeout = timeout;
        EXPECT_FALSE(socket->connectTo("127.0.0.1", closedPort())) << timeout;
        // errno has to be checked straight after the failed connect, since later calls may
        // overwrite it.
        EXPECT_EQ(errno, ECONNREFUSED);
        EXPECT_FALSE(socket->isConnected());
        EXPECT_FALSE(socket->connect());
    }
}

TEST(IOSocketAbstractTest, ATimedConnectToAPeerThatNeverAnswersGivesUpAfterItsLimit)
{
    // A listener that never accepts: once its queue is full, further
    // connection requests go unanswered.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The smallest queue that can be asked for, so that few connections are needed to fill it.
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Keeps the descriptors open until the test ends. Closing one would give up its attempt and
    // might free a place in the queue.
    std::vector<FileDescriptor> fillers;
    bool full = false;
    for (int i = 0; i < 16 && !full; ++i) {
        // Non-blocking, so that connect returns at once and the poll below decides how long to
        // wait for an answer.
        FileDescriptor filler(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        connect(filler.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd wait {filler.get(), POLLOUT, 0};
        // A finished or refused handshake makes the descriptor ready, and poll then returns 1. A
        // result of 0 means 200 ms went by without an answer, which is the sign that the queue is
        // full.
        full = poll(&wait, 1, 200) == 0;
        fillers.push_back(std::move(filler));
    }
    if (!full) {
        close(listener);
        GTEST_SKIP() << "this network stack answers every connection request; no unanswered peer to test against";
    }

    auto socket = adoptRef(new IOSocketTCP());
    socket->connectTimeout = 1;
    EXPECT_FALSE(socket->connectTo("127.0.0.1", ntohs(address.sin_port)));
    // Running out of time is told apart from a refusal by errno: ETIMEDOUT here, ECONNREFUSED when
    // nothing listens on the port.
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_FALSE(socket->isConnected());
    EXPECT_EQ(socket->localPort(), 0);  // the descriptor is gone
    close(listener);
}

TEST(IOSocketAbstractTest, HostsResolveByNameOrAsDottedText)
{
    ListeningSocket server;
    ASSERT_TRUE(server);
    const struct {
        const char* host;
        bool reachable;
    } cases[] = {{"localhost", true}, {"127.0.0.1", true}, {"bad..host", false}, {"", false}};
    // The same host text is tried in both roles, as the target of a connect and as the address to
    // listen on, and the two must agree.
    for (const auto& c : cases) {
        auto client = adoptRef(new IOSocketTCP());
        EXPECT_EQ(client->connectTo(c.host, server->localPort()), c.reachable) << c.host;
        EXPECT_EQ(static_cast<bool>(ListeningSocket(nullptr, 0, c.host)), c.reachable) << c.host;
    }
}

TEST(IOSocketAbstractTest, ListeningOnABusyPortFails)
{
    ListeningSocket server;
    ASSERT_TRUE(server);
    auto second = adoptRef(new IOSocketTCP());
    second->setAddress("127.0.0.1", server->localPort());
    // The address is taken by a live listener, so listen fails on the second socket. The rest of
    // the test shows that the first one is undisturbed and still accepts a client.
    EXPECT_FALSE(second->listen());
    EXPECT_FALSE(second->isListening());
    EXPECT_TRUE(server->isListening());
    ClientCollector collector(server);
    auto client = connectedSocket(server->localPort());
    EXPECT_TRUE(client);
    EXPECT_TRUE(collector.waitForClients(1));
}

TEST(IOSocketAbstractTest, ClosingAServerStopsItsAcceptThread)
{
    ListeningSocket server;
    ASSERT_TRUE(server);
    // Kept from before the close, so that the last check can try the very port the server had.
    const uint16_t port = server->localPort();
    EXPECT_TRUE(server->close());
    EXPECT_FALSE(server->isListening());
    EXPECT_FALSE(server->isStarted());
    EXPECT_FALSE(connectedSocket(port));
}

TEST(IOSocketAbstractTest, AServerLetGoWithoutClosingEndsItsThreadByItself)
{
    auto server = adoptRef(new IOSocketTCP());
    server->setAddress("127.0.0.1", 0);
    ASSERT_TRUE(server->listen());
    const uint16_t port = server->localPort();
    // Kept only to be compared with the manager's list. It may point to a destroyed object by the
    // time it is used, so it must not be dereferenced.
    const BaseThread* thread = server.get();
    server = nullptr;
    // The thread notices within one 2-second pass and destroys the socket.
    EXPECT_TRUE(awaitCondition([&] { return !BaseThreadManager::sharedManager()->containsThread(thread); },
                               std::chrono::seconds(5)));
    EXPECT_FALSE(connectedSocket(port));
}

TEST(IOSocketAbstractTest, ManySilentClientsAreAcceptedAtOnce)
{
    constexpr int kClients = 32;
    ListeningSocket server;
    ASSERT_TRUE(server);
    ClientCollector collector(server);
    // In bursts no larger than the listen backlog (5): a larger one overflows
    // the system's queue of finished handshakes, and a dropped handshake of a
    // silent client is only tried again seconds later.
    constexpr int kBurst = 5;
    // Sized up front, so each thread writes its own element and the vector never reallocates while
    // threads are running.
    std::vector<BaseRef<IOSocketTCP>> clients(kClients);
    for (int first = 0; first < kClients; first += kBurst) {
        // The last burst is cut to what remains: it starts at 30 and ends at 32, so it has two
        // clients.
        const int end = std::min(first + kBurst, kClients);
        std::vector<std::thread> connecting;
        for (int i = first; i < end; ++i)
            connecting.emplace_back([&, i] { clients[i] = connectedSocket(server->localPort()); });
        // The threads are joined before the assertion below, because a failed assertion leaves the
        // function and destroying a joinable std::thread ends the program.
        for (std::thread& t : connecting)
            t.join();
        // None has sent a byte yet: accepting waits for no client's data.
        ASSERT_TRUE(collector.waitForClients(end));
    }
    // Each client sends its own index as raw bytes. The clients of a burst connect in any order,
    // so the collector's client(i) need not be the other end of clients[i].
    for (int i = 0; i < kClients; ++i) {
        ASSERT_TRUE(clients[i]) << i;
        ASSERT_TRUE(clients[i]->write(&i, sizeof i));
    }
    std::set<int> seen;
    for (int i = 0; i < kClients; ++i) {
        int index = -1;
        uint32_t count = sizeof index;
        ASSERT_TRUE(collector.client(i)->readWithTimeout(&index, count, 5));
        seen.insert(index);
    }
    // With 32 different values, the lowest 0 and the highest 31, each index must have arrived
    // exactly once.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kClients));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), kClients - 1);
}

TEST(IOSocketAbstractTest, AClientLimitClosesConnectionsBeyondIt)
{
    // A limit of 2 admits two of the three clients, 0 means no limit, and a limit of 1 given after
    // listening began changes nothing, so all three get in.
    const struct {
        uint32_t limit;
        bool limitSetWhileListening;
        std::size_t accepted;
    } cases[] = {{2, false, 2}, {0, false, 3}, {1, true, 3}};
    for (const auto& c : cases) {
        ListeningSocket server(nullptr, c.limitSetWhileListening ? 0 : c.limit);
        ASSERT_TRUE(server);
        if (c.limitSetWhileListening)
            server->setOptions(nullptr, c.limit);  // ignored
        ClientCollector collector(server, false);
        std::vector<BaseRef<IOSocketTCP>> clients;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(connectedSocket(server->localPort()));
            // Even the client beyond the limit connects, because the system completes the
            // handshake before the server gets to decide. The refusal shows only later, as the end
            // of the stream.
            ASSERT_TRUE(clients.back());
            // Waiting for each client before the next one connects fixes the order of acceptance,
            // so the one turned away is surely clients[2].
            if (static_cast<std::size_t>(i) < c.accepted) {
                ASSERT_TRUE(collector.waitForClients(i + 1)) << c.limit;
            }
        }
        if (c.accepted < 3) {
            // The third connection was closed: its first read meets the end.
            char byte;
            uint32_t count = 1;
            EXPECT_FALSE(clients[2]->readWithTimeout(&byte, count, 5));
            EXPECT_FALSE(clients[2]->isConnected());
        }
        EXPECT_EQ(collector.count(), c.accepted) << c.limit;
        EXPECT_EQ(server->clientCount(), c.accepted) << c.limit;
    }
}

TEST(IOSocketAbstractTest, BadCallsFailCleanly)
{
    // Has no address and no descriptor. Each call must notice that and return its failure value,
    // while close still reports true with nothing to close.
    auto bare = adoptRef(new IOSocketTCP());
    char byte;
    uint32_t count = 1;
    EXPECT_FALSE(bare->connect());
    EXPECT_FALSE(bare->listen());
    EXPECT_FALSE(bare->read(&byte, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(bare->write("x", 1));
    EXPECT_FALSE(bare->hasDataAvailable());
    EXPECT_EQ(bare->peerAddress(), nullptr);
    EXPECT_EQ(bare->localPort(), 0);
    EXPECT_FALSE(bare->readExactly(nullptr, 1));
    EXPECT_TRUE(bare->close());

    Connection c;
    ASSERT_TRUE(c);
    count = 1;
    // A negative time limit is refused as a bad argument, and the connection stays usable.
    EXPECT_FALSE(c.accepted->readWithTimeout(&byte, count, -1));
    EXPECT_TRUE(c.accepted->isConnected());
    EXPECT_FALSE(c.accepted->readUntil(nullptr, nullptr, 1));
    EXPECT_FALSE(c.accepted->connect());  // already connected
    auto negative = adoptRef(new IOSocketTCP());
    negative->connectTimeout = -1;
    // The server is listening and would accept, so the failure can only come from the negative
    // time limit.
    EXPECT_FALSE(negative->connectTo("127.0.0.1", c.server->localPort()));
}

// ---- publication -----------------------------------------------------------

TEST(IOSocketAbstractPublication, AListeningSocketAnnouncesItsTypeNamePortAndTXT)
{
    BaseAutoreleasePool pool;
    // Declared before the server, so the server is destroyed first and can withdraw its entry
    // while the registry still exists.
    TemporaryRegistry registry;
    ListeningSocket server(publicationOptions("http", "Pelindor", serverTXTEntries()));
    ASSERT_TRUE(server);
    std::vector<DNSSDEntry> entries = DNSSDRegistry::liveEntries(registry.folder());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Pelindor");
    EXPECT_EQ(entries[0].type, "_http._tcp");
    EXPECT_EQ(entries[0].port, server->localPort());
    EXPECT_EQ(txtValue(entries[0].txt, "txtvers"), "1");
    EXPECT_EQ(txtValue(entries[0].txt, "qtotal"), "1");
    EXPECT_EQ(txtValue(entries[0].txt, "priority"), "30");
    // Each entry is stored as key=value with one length byte in front: "txtvers=1" is 9,
    // "qtotal=1" is 8 and "priority=30" is 11, plus 3 length bytes, 31 in all.
    EXPECT_EQ(entries[0].txt.size(), 9u + 8u + 11u + 3u);

    EXPECT_TRUE(server->unpublishService());
    EXPECT_TRUE(DNSSDRegistry::liveEntries(registry.folder()).empty());
    // Withdrawing the announcement and closing the socket are separate: the server goes on
    // listening and can be published again.
    EXPECT_TRUE(server->isListening());

    // Withdrawn with the socket, too (closing alone keeps it).
    EXPECT_TRUE(server->publishService());
    server->close();
    EXPECT_EQ(DNSSDRegistry::liveEntries(registry.folder()).size(), 1u);
    // Drops the test's reference. The entry goes away when the socket is destroyed, not when it is
    // closed.
    server.reset();
    EXPECT_TRUE(DNSSDRegistry::liveEntries(registry.folder()).empty());
}

TEST(IOSocketAbstractPublication, IncompleteOptionsListenUnannounced)
{
    BaseAutoreleasePool pool;
    TemporaryRegistry registry;
    // A missing name, a missing type and a type that is not a valid service type. In each case the
    // announcement fails, but the server listens and takes clients as usual.
    const struct {
        const char* type;
        const char* name;
    } cases[] = {{"http", nullptr}, {nullptr, "Pelindor"}, {"no spaces allowed", "Pelindor"}};
    for (const auto& c : cases) {
        ListeningSocket server(publicationOptions(c.type, c.name, serverTXTEntries()));
        ASSERT_TRUE(server);
        EXPECT_FALSE(server->publishService());
        EXPECT_TRUE(DNSSDRegistry::liveEntries(registry.folder()).empty());
        EXPECT_TRUE(connectedSocket(server->localPort()));
    }
}

TEST(IOSocketAbstractPublication, ATXTValueKeepsItsLengthModulo256)
{
    BaseAutoreleasePool pool;
    TemporaryRegistry registry;
    auto* txt = new (0) BaseDictionary();
    txt->setObjectForCStringKey(new (0) BaseString(std::string(300, 'v').c_str()), "long");
    ListeningSocket server(publicationOptions("http", "Pelindor", txt));
    ASSERT_TRUE(server);
    std::vector<DNSSDEntry> entries = DNSSDRegistry::liveEntries(registry.folder());
    ASSERT_EQ(entries.size(), 1u);
    // The length is held in one byte, so 300 becomes 300 - 256 = 44 and only the first 44
    // characters can be read back.
    EXPECT_EQ(txtValue(entries[0].txt, "long"), std::string(44, 'v'));
}
