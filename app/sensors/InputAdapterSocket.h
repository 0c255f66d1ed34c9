#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/sensors/InputAdapterAbstract.h"
#include "pelindor/sensors/SocketStreamSplitter.h"
#include "platform/foundation/NSTimer.h"
#include "qlx/core/BaseRef.h"
#include "qlx/net/IOSocketAbstract.h"

// A source that speaks over the network: a TCP client that connects to an
// address and port and reads, on a thread of its own, either binary frames
// ending with the boundary byte or text messages ending with the text
// terminator (SocketStreamSplitter decides which), handing each to
// parseData or parseMessage under the adapter's lock.
//
// 5 s without a byte counts as a lost connection (measured on the platform
// clock): status 1 and a repeating 2.5 s reconnection timer on the main run
// loop, which starts the adapter again until a connection succeeds. A
// connection that fails also arms it, so a module switched on after the
// adapter is still found.
//
// Each connection thread holds the adapter (it cannot outlive it) and reads
// only while the adapter still holds that thread's socket: stopping lets go
// of the socket and closes it, which ends the thread within one read.
class InputAdapterSocket : public InputAdapterAbstract {
public:
    static constexpr double kReconnectionInterval = 2.5;
    static constexpr double kSilenceLimit = 5.0;
    static constexpr int32_t kConnectTimeout = 2;

    explicit InputAdapterSocket(const InputAdapterClass& adapterClass);
    ~InputAdapterSocket() override;

    std::string inputAddress() const;
    void setInputAddress(std::string address);
    uint16_t inputPort() const noexcept { return inputPort_; }
    void setInputPort(uint16_t port) noexcept { inputPort_ = port; }
    uint8_t boundaryBinaryProtocol() const noexcept { return boundaryBinaryProtocol_; }
    std::string boundaryTextProtocol() const;
    void setBoundaryTextProtocol(std::string terminator);
    bool protocolIsTextual() const;

    // Main thread: arms the repeating reconnection timer unless it runs.
    virtual void scheduleReconnection();
    bool reconnectionScheduled() const noexcept { return static_cast<bool>(scheduleReconnectionTimer_); }
    // Whether a connection thread is still running (tests await its end).
    bool isReading() const noexcept { return threads_ > 0; }

protected:
    bool _startAdapter() override;
    bool _stopAdapter() override;

    // The connection thread's work: the TCP connection here.
    virtual void _start();
    // Connects over TCP and reads until the connection ends.
    void startTCP();

    // The socket the adapter holds now, or null.
    BaseRef<IOSocketAbstract> socket() const;
    // Makes `socket` the adapter's, unless the adapter was stopped meanwhile
    // (then false, and the caller closes it).
    [[nodiscard]] bool adoptSocket(BaseRef<IOSocketAbstract> socket);
    bool holdsSocket(const IOSocketAbstract* socket) const;
    // The end of a connection's read loop: closes the socket, and when the
    // adapter still held it (a loss, not a stop), status 1, the values
    // forgotten (resetValues, called without the adapter's lock: a
    // subclass's takes it) and the reconnection timer armed.
    void connectionEnded(const BaseRef<IOSocketAbstract>& socket);
    // The main thread's timer, forgotten (from any thread).
    void cancelReconnection();
    // Seconds on the platform clock.
    static double now();

    // Runs _start on a thread of its own, which holds the adapter.
    void launch();

private:
    // Reads until stopped, lost, or silent for kSilenceLimit counted from `opened`.
    void readTCP(const BaseRef<IOSocketAbstract>& socket, double opened);

    mutable std::mutex ioMutex_;
    BaseRef<IOSocketAbstract> io_;
    std::string inputAddress_;
    std::string boundaryTextProtocol_ = "\r\n";
    std::atomic<uint16_t> inputPort_ {0};
    const uint8_t boundaryBinaryProtocol_ = 0x7E;
    // Under the adapter's lock.
    SocketStreamSplitter splitter_;
    // Main thread only.
    Ref<NSTimer> scheduleReconnectionTimer_;
    std::atomic<int> threads_ {0};
};
