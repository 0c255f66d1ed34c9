// IODriverAbstract, a stream that owns a worker thread and a list of client
// streams: the base of the socket drivers (IOSocketAbstract). `listen` starts
// the thread, whose body is `acceptLoop`; every client it accepts is added to
// the list and announced with "NEW_CLIENT_CONNECTED_NOTIFICATION" (no object,
// the driver as info), synchronously on the accepting thread, so that an
// observer finds its client as the last of the list.
//
// Time limits are whole seconds; kNoTimeLimit waits without limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qlx/io/IOAbstract.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseString;

constexpr int32_t kNoTimeLimit = 2147483647;

class IODriverAbstract : public IOAbstract, public BaseThread {
public:
    IODriverAbstract();
    ~IODriverAbstract() override;

    // Seconds a `connect` may take; 0 (the default) connects without limit.
    // Set directly before `connect`.
    int32_t connectTimeout = 0;

    // "IODriverAbstract", for every driver class.
    const char* className() const override;

    // readWithTimeout / writeWithTimeout without a limit.
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // When listening: clears the flag and drops the client list (releasing
    // the clients); true. Otherwise false.
    [[nodiscard]] bool close() override;
    // -1, false and -1: a driver is not positionable.
    int64_t tell() override;
    [[nodiscard]] bool seek(int64_t position) override;
    int64_t size() override;

    // False.
    [[nodiscard]] virtual bool connect();
    // Empties the client list, sets the listening flag and starts the
    // thread; the result of the start.
    [[nodiscard]] virtual bool listen();
    // The thread's body; does nothing here.
    virtual void acceptLoop();
    // False.
    virtual bool hasDataAvailable();
    // False: nothing to read or write here.
    [[nodiscard]] virtual bool readWithTimeout(void* destination, uint32_t& count, int32_t timeout);
    // Waits at most `timeout` seconds for data, then reads what has arrived,
    // at most count bytes; count becomes the bytes read, true when at least
    // one was (failures as readWithTimeout). For readers that look at each
    // arrival instead of waiting for a whole count. Here: readWithTimeout of
    // one byte.
    [[nodiscard]] virtual bool readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout);
    [[nodiscard]] virtual bool writeWithTimeout(const void* source, uint32_t count, int32_t timeout);
    // Writes `count` bytes of an open file, from `offset` on, each wait for
    // room bounded by `timeout`; `count` becomes the bytes written. False
    // when the file ends early or cannot be read (the connection stays as
    // it is) or the write fails (see writeWithTimeout). Here: blocks read
    // from the file and written with writeWithTimeout.
    [[nodiscard]] virtual bool writeFileWithTimeout(int file, int64_t offset, int64_t& count, int32_t timeout);
    // A new driver of the same kind for an accepted connection, owned by the
    // caller; null here.
    virtual IODriverAbstract* newSocket();
    // The peer's address as text, a new pool-owned string; null here.
    virtual BaseString* peerAddress() const;

    // The client list. Every operation takes the list's lock.
    uint32_t clientCount();
    // Borrowed; null past the end.
    IODriverAbstract* clientAtIndex(uint32_t index);
    // True when an equal client was found and removed (and released).
    bool removeClient(IODriverAbstract* client);
    // Appends (retains) the client, then posts the notification.
    void addClient(IODriverAbstract* client);
    // Replaces the list by a new empty one.
    void resetClientList();

    bool isConnected() const { return connected_.load(std::memory_order_acquire); }
    bool isListening() const { return listening_.load(std::memory_order_acquire); }

protected:
    // Calls acceptLoop.
    void run() override;

    std::atomic<bool> connected_ {false};
    std::atomic<bool> listening_ {false};

private:
    std::recursive_mutex clientsLock_;
    BaseArray* clients_ = nullptr;  // null until the first listen
};
