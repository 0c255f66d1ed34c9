/*
 * Supplies the defaults of a driver: reads, writes and connects fail, while the client list and
 * the listening state work. Plain reads and writes go through the virtual versions with a time
 * limit, so a subclass that overrides those gets read, write and writeFileWithTimeout as well.
 * listen empties the list, raises the flag and starts the thread, whose run calls acceptLoop. The
 * list pointer is shared between threads and is touched under clientsLock_, except in the
 * destructor.
 */
#include "qlx/net/IODriverAbstract.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"

IODriverAbstract::IODriverAbstract() : BaseThread(true) {}

IODriverAbstract::~IODriverAbstract()
{
    release(clients_);
}

const char* IODriverAbstract::className() const
{
    return "IODriverAbstract";
}

bool IODriverAbstract::read(void* destination, uint32_t& count)
{
    return readWithTimeout(destination, count, kNoTimeLimit);
}

bool IODriverAbstract::write(const void* source, uint32_t count)
{
    return writeWithTimeout(source, count, kNoTimeLimit);
}

bool IODriverAbstract::close()
{
    // The exchange lets just one of several concurrent callers see true, so the list is dropped
    // once and the others return false.
    if (!listening_.exchange(false))
        return false;
    BaseArray* clients;
    {
        std::lock_guard<std::recursive_mutex> guard(clientsLock_);
        clients = clients_;
        clients_ = nullptr;
    }
    // Outside the lock: a released client closes its connection.
    release(clients);
    return true;
}

int64_t IODriverAbstract::tell()
{
    return -1;
}

bool IODriverAbstract::seek(int64_t)
{
    return false;
}

int64_t IODriverAbstract::size()
{
    return -1;
}

bool IODriverAbstract::connect()
{
    return false;
}

bool IODriverAbstract::listen()
{
    resetClientList();
    listening_.store(true, std::memory_order_release);
    return start();
}

void IODriverAbstract::acceptLoop() {}

bool IODriverAbstract::hasDataAvailable()
{
    return false;
}

bool IODriverAbstract::readWithTimeout(void*, uint32_t&, int32_t)
{
    return false;
}

bool IODriverAbstract::readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout)
{
    // readWithTimeout may wait until the whole count has arrived, so asking for a single byte
    // returns at the first arrival. A count of 0 stays 0.
    count = std::min<uint32_t>(count, 1);
    return readWithTimeout(destination, count, timeout);
}

bool IODriverAbstract::writeWithTimeout(const void*, uint32_t, int32_t)
{
    return false;
}

bool IODriverAbstract::writeFileWithTimeout(int file, int64_t offset, int64_t& count, int32_t timeout)
{
    constexpr int64_t kBlockLength = 65536;
    // Sized to the smaller of the request and one block: a count of 200000 uses a 65536-byte
    // buffer for three full blocks and a last one of 3392. A negative count gives an empty buffer,
    // skips the loop and returns false with count 0.
    std::vector<char> block(static_cast<std::size_t>(std::clamp<int64_t>(count, 0, kBlockLength)));
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(file, block.data(), static_cast<std::size_t>(std::min(count - done, kBlockLength)),
                                    static_cast<off_t>(offset + done));
        // A signal interrupted the read before it delivered anything, so the same offset is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file ended before count was reached. A block whose write fails is
        // not added to done, even if part of it went out.
        if (got <= 0 || !writeWithTimeout(block.data(), static_cast<uint32_t>(got), timeout))
            break;
        done += got;
    }
    const bool complete = done == count;
    count = done;
    return complete;
}

IODriverAbstract* IODriverAbstract::newSocket()
{
    return nullptr;
}

BaseString* IODriverAbstract::peerAddress() const
{
    return nullptr;
}

uint32_t IODriverAbstract::clientCount()
{
    std::lock_guard<std::recursive_mutex> guard(clientsLock_);
    return clients_ ? clients_->count() : 0;
}

IODriverAbstract* IODriverAbstract::clientAtIndex(uint32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(clientsLock_);
    // The cast relies on addClient being the one place that puts objects into the list.
    return clients_ ? static_cast<IODriverAbstract*>(clients_->objectAtIndex(index)) : nullptr;
}

bool IODriverAbstract::removeClient(IODriverAbstract* client)
{
    std::lock_guard<std::recursive_mutex> guard(clientsLock_);
    return clients_ && client && clients_->removeObject(client) == 1;
}

void IODriverAbstract::addClient(IODriverAbstract* client)
{
    {
        std::lock_guard<std::recursive_mutex> guard(clientsLock_);
        // The list is also null after close, so a client added then starts a new one.
        if (!clients_)
            clients_ = new BaseArray();
        clients_->addObject(client);
    }
    // Posted after the lock is released, so an observer that waits for another thread using the
    // list does not block it.
    NotificationCenter::defaultCenter()->postNotification(
        BaseString::constantString("NEW_CLIENT_CONNECTED_NOTIFICATION"), nullptr, this, nullptr);
}

void IODriverAbstract::resetClientList()
{
    BaseArray* old;
    {
        std::lock_guard<std::recursive_mutex> guard(clientsLock_);
        old = clients_;
        clients_ = new BaseArray();
    }
    // Released outside the lock for the same reason as in close.
    release(old);
}

void IODriverAbstract::run()
{
    acceptLoop();
}
