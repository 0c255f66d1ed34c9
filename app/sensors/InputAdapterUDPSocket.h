#pragma once

#include <atomic>
#include <cstdint>

#include "app/sensors/InputAdapterSocket.h"
#include "pelindor/sensors/MessageBuffer.h"

// The socket source that can also receive datagrams on a local port instead
// of connecting over TCP (useUDP). Each datagram's frames go to parseData;
// a datagram without a whole frame gives its first text line to
// parseMessage. After a loss the next start binds the other of its two ports
// (inputPort first), alternating; the choice is process-wide.
class InputAdapterUDPSocket : public InputAdapterSocket {
public:
    static constexpr std::size_t kDatagramLimit = 99;

    explicit InputAdapterUDPSocket(const InputAdapterClass& adapterClass);

    bool useUDP() const noexcept { return useUDP_; }
    void setUseUDP(bool use) noexcept { useUDP_ = use; }
    uint16_t secondInputPort() const noexcept { return secondInputPort_; }
    void setSecondInputPort(uint16_t port) noexcept { secondInputPort_ = port; }
    // The local port of the bound datagram socket; 0 without one.
    uint16_t boundPort() const;
    // Bytes the frame buffer dropped so far (text that never meets a boundary).
    std::size_t droppedBytes() const;

protected:
    void _start() override;

private:
    void readUDP(const BaseRef<IOSocketAbstract>& socket, double opened);

    std::atomic<bool> useUDP_ {false};
    std::atomic<uint16_t> secondInputPort_ {0};
    // Under the adapter's lock.
    MessageBuffer messageBuffer_;
};
