#include "qlx/net/IOSocketUDP.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <string>

#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/net/NetTestSupport.h"

namespace {

// A plain IPv4 datagram socket on 127.0.0.1 that sends to a port.
class Sender {
public:
    // Binds to port 0, which makes the system pick a free one, and asks for it with getsockname.
    // The port is thus known before anything is sent and can be compared with what the receiver
    // reports.
    Sender() : socket_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    bool send(uint16_t port, const std::string& datagram)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        // A datagram goes out whole or not at all, so any other count is a failure.
        return sendto(socket_.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(datagram.size());
    }
    uint16_t port() const { return port_; }

private:
    FileDescriptor socket_;
    uint16_t port_ = 0;
};

// setAddress already creates and binds the socket. A failed bind still returns an object, one
// whose localPort() is 0.
BaseRef<IOSocketUDP> boundSocket(uint16_t port = 0)
{
    auto socket = adoptRef(new IOSocketUDP());
    socket->setAddress("127.0.0.1", port);
    return socket;
}

}  // namespace

TEST(IOSocketUDPTest, ADatagramArrivesWithItsIPv4Sender)
{
    auto receiver = boundSocket();
    ASSERT_NE(receiver->localPort(), 0);
    EXPECT_FALSE(receiver->isConnected());
    Sender sender;
    ASSERT_TRUE(sender.send(receiver->localPort(), "$GPRMC,1"));

    char address[INET_ADDRSTRLEN] = "unset";
    uint16_t port = 0;
    char data[64];
    uint32_t size = sizeof data;
    ASSERT_TRUE(receiver->receiveFromWithTimeout(address, port, data, size, 5));
    EXPECT_EQ(std::string(data, size), "$GPRMC,1");
    EXPECT_STREQ(address, "127.0.0.1");
    EXPECT_EQ(port, sender.port());
    EXPECT_TRUE(receiver->isConnected());

    // Without an address buffer; a datagram longer than the room is cut.
    ASSERT_TRUE(sender.send(receiver->localPort(), "0123456789"));
    // Room for 4 of the 10 bytes. The system drops the rest of a cut datagram, so it does not turn
    // up in a later receive.
    size = 4;
    ASSERT_TRUE(receiver->receiveFromWithTimeout(nullptr, port, data, size, 5));
    EXPECT_EQ(std::string(data, size), "0123");
}

TEST(IOSocketUDPTest, NothingWithinTheLimitGivesFalseAndClearsConnected)
{
    auto receiver = boundSocket();
    Sender sender;
    ASSERT_TRUE(sender.send(receiver->localPort(), "x"));
    char data[8];
    uint32_t size = sizeof data;
    uint16_t port = 0;
    // A fresh socket does not count as connected, so one datagram has to arrive first for the
    // later change to false to mean anything.
    ASSERT_TRUE(receiver->receiveFromWithTimeout(nullptr, port, data, size, 5));
    ASSERT_TRUE(receiver->isConnected());

    size = sizeof data;
    EXPECT_FALSE(receiver->receiveFromWithTimeout(nullptr, port, data, size, 1));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(receiver->isConnected());
}

TEST(IOSocketUDPTest, ABusyPortIsReportedAndLeavesNoSocket)
{
    auto first = boundSocket();
    // Starts capturing after the first socket is bound, so the text can only come from the second
    // one.
    CapturingDiagnostics diagnostics;
    auto second = boundSocket(first->localPort());
    const std::string errors = diagnostics.text(Diagnostics::Level::error, "qlx.net");
    EXPECT_NE(errors.find("listener: bind: "), std::string::npos) << errors;
    EXPECT_EQ(second->localPort(), 0);
    char data[8];
    uint32_t size = sizeof data;
    uint16_t port = 0;
    EXPECT_FALSE(second->receiveFromWithTimeout(nullptr, port, data, size, 1));
    EXPECT_EQ(size, 0u);

    // Empties the captured text, otherwise the message from the busy port would satisfy the next
    // search too.
    diagnostics.clear();
    auto unresolvable = adoptRef(new IOSocketUDP());
    // The name cannot be resolved, so bind is never called, yet the failure is reported under the
    // same "listener: bind" text.
    unresolvable->setAddress("bad..host", 0);
    EXPECT_NE(diagnostics.text(Diagnostics::Level::error, "qlx.net").find("listener: bind: "), std::string::npos)
        << diagnostics.text();
    EXPECT_EQ(unresolvable->localPort(), 0);
}

TEST(IOSocketUDPTest, ADatagramSocketNeitherListensNorMakesClients)
{
    auto socket = boundSocket();
    EXPECT_STREQ(socket->serviceProtocol(), "_udp");
    // With no socket to make for a client, a datagram socket cannot act as a server, and listen
    // fails.
    EXPECT_EQ(socket->newSocket(), nullptr);
    EXPECT_FALSE(socket->listen());
    EXPECT_STREQ(socket->className(), "IODriverAbstract");
}

TEST(IOSocketUDPTest, ClosingFromAnotherThreadEndsAReceiveAndFreesThePort)
{
    auto receiver = boundSocket();
    const uint16_t port = receiver->localPort();
    std::atomic<bool> receiving {false};
    auto receive = std::async(std::launch::async, [&] {
        char data[8];
        uint32_t size = sizeof data;
        uint16_t sender = 0;
        receiving = true;
        // Folds two checks into one result: it is false only if the receive failed and size was
        // also set to 0.
        return receiver->receiveFromWithTimeout(nullptr, sender, data, size, kNoTimeLimit) || size != 0;
    });
    ASSERT_TRUE(awaitCondition([&] { return receiving.load(); }));
    EXPECT_TRUE(receiver->close());
    ASSERT_EQ(receive.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(receive.get());
    // The receiver object is still alive here, so binding the same port again shows that close
    // itself gave it up, not the destructor.
    EXPECT_NE(boundSocket(port)->localPort(), 0);
}
