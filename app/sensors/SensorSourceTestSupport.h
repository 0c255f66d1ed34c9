// Loopback peers for the tests of the network sources (header only, not part
// of the library): a TCP server that takes one client at a time, datagrams
// sent to a local port, and a wait that keeps the main run loop turning.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/posix/FileDescriptor.h"

// Waits (at most 10 s) for the condition, running the main run loop's due
// work between looks: connection threads wait for it to announce their status.
inline bool awaitOnMain(const std::function<bool()>& condition)
{
    return awaitCondition([&] {
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        return condition();
    });
}

inline sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline uint16_t boundPortOf(int descriptor)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A port of the given kind (SOCK_STREAM, SOCK_DGRAM) that was free a moment ago.
inline uint16_t freePort(int kind)
{
    FileDescriptor probe(socket(AF_INET, kind, 0));
    sockaddr_in address = loopbackAddress(0);
    if (bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 0;
    return boundPortOf(probe.get());
}

// A TCP server on 127.0.0.1 (a port the system chose, or the one given).
class LoopbackServer {
public:
    explicit LoopbackServer(uint16_t port = 0) : listener_(socket(AF_INET, SOCK_STREAM, 0))
    {
        const int on = 1;
        setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = loopbackAddress(port);
        if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_.get(), 4) == 0)
            port_ = boundPortOf(listener_.get());
    }

    uint16_t port() const { return port_; }
    // Takes the next client, waiting at most 10 s; false when none came.
    bool accept()
    {
        pollfd waiting {listener_.get(), POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1)
            return false;
        client_ = FileDescriptor(::accept(listener_.get(), nullptr, nullptr));
        if (client_.get() >= 0)
            ++accepted_;
        return client_.get() >= 0;
    }
    int accepted() const { return accepted_; }
    bool send(const std::string& bytes)
    {
        return ::send(client_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The bytes the client sent, waiting at most 10 s for the first.
    std::string receive()
    {
        pollfd waiting {client_.get(), POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1)
            return {};
        char bytes[512];
        const ssize_t count = recv(client_.get(), bytes, sizeof bytes, 0);
        return count > 0 ? std::string(bytes, static_cast<std::size_t>(count)) : std::string();
    }
    // Ends the client's connection (wakes a receive on another thread).
    void shutdownClient() { ::shutdown(client_.get(), SHUT_RDWR); }
    // Stops listening and lets the client go: connections are refused.
    void close()
    {
        client_ = FileDescriptor();
        listener_ = FileDescriptor();
    }

private:
    FileDescriptor listener_;
    FileDescriptor client_;
    uint16_t port_ = 0;
    int accepted_ = 0;
};

// Sends one datagram to 127.0.0.1:port.
inline bool sendDatagram(uint16_t port, const std::string& bytes)
{
    FileDescriptor sender(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in address = loopbackAddress(port);
    return sendto(sender.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
                  sizeof address) == static_cast<ssize_t>(bytes.size());
}
