// Helpers shared by the tests of the socket drivers and of service discovery
// (header only, not part of the library). Every wait is bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/net/IOSocketTCP.h"
#include "qlx/notification/NotificationCenter.h"

// Takes a listener's new clients as servers do: on the accept thread, the
// newest client of the list, retained and (with `take`) removed from it.
class ClientCollector : public BaseObject {
public:
    explicit ClientCollector(IOSocketAbstract* listener, bool take = true) : listener_(listener), take_(take)
    {
        NotificationCenter::defaultCenter()->addObserver(this, BaseString::constantString("NEW_CLIENT_CONNECTED_NOTIFICATION"));
    }
    ~ClientCollector() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        for (IOSocketAbstract* client : clients_)
            release(client);
    }

    BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject* info) override
    {
        if (info != listener_)
            return nullptr;
        auto* client = static_cast<IOSocketAbstract*>(listener_->clientAtIndex(listener_->clientCount() - 1));
        retain(client);
        if (take_)
            listener_->removeClient(client);
        std::lock_guard<std::mutex> guard(lock_);
        clients_.push_back(client);
        changed_.notify_all();
        return nullptr;
    }

    // True once `count` clients arrived; false when the bound passed first.
    bool waitForClients(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, bound, [&] { return clients_.size() >= count; });
    }
    IOSocketAbstract* client(std::size_t index)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return index < clients_.size() ? clients_[index] : nullptr;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return clients_.size();
    }

private:
    IOSocketAbstract* const listener_;
    const bool take_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<IOSocketAbstract*> clients_;
};

// A TCP socket listening on a port the system chose, owned by the test. The
// accept thread holds its socket too, so a socket that is merely let go
// lives on for up to one pass of the loop, holding its port, its thread and
// its publication into the tests that follow. This owner closes the socket
// first (which ends the thread at once), then lets it go.
class ListeningSocket {
public:
    // Null when the socket cannot listen (such as on a host that does not resolve).
    explicit ListeningSocket(BaseDictionary* options = nullptr, uint32_t clientLimit = 0,
                             const char* host = "127.0.0.1")
        : socket_(adoptRef(new IOSocketTCP()))
    {
        socket_->setAddress(host, 0);
        socket_->setOptions(options, clientLimit);
        if (!socket_->listen())
            reset();
    }
    ~ListeningSocket() { reset(); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Closes the socket and lets it go; the socket's publication goes with it.
    void reset()
    {
        if (socket_)
            (void)socket_->close();
        socket_ = nullptr;
    }

    IOSocketTCP* operator->() const { return socket_.get(); }
    operator IOSocketTCP*() const { return socket_.get(); }
    explicit operator bool() const { return static_cast<bool>(socket_); }

private:
    BaseRef<IOSocketTCP> socket_;
};

// A TCP socket connected to 127.0.0.1:port, or null.
inline BaseRef<IOSocketTCP> connectedSocket(uint16_t port)
{
    auto client = adoptRef(new IOSocketTCP());
    if (!client->connectTo("127.0.0.1", port))
        return nullptr;
    return client;
}
