#include "app/sensors/InputAdapterUDPSocket.h"

#include <cstring>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/net/IOSocketUDP.h"

namespace {

// Which port the next datagram start binds: false inputPort, true the second.
std::atomic<bool> useSecondPort {false};
constexpr int32_t kReadSlice = 1;

}  // namespace

InputAdapterUDPSocket::InputAdapterUDPSocket(const InputAdapterClass& adapterClass)
    : InputAdapterSocket(adapterClass), messageBuffer_(boundaryBinaryProtocol())
{
}

uint16_t InputAdapterUDPSocket::boundPort() const
{
    BaseRef<IOSocketAbstract> held = socket();
    return held ? held->localPort() : 0;
}

std::size_t InputAdapterUDPSocket::droppedBytes() const
{
    std::lock_guard parsing(const_cast<std::mutex&>(lock));
    return messageBuffer_.droppedBytes();
}

void InputAdapterUDPSocket::_start()
{
    if (!useUDP_) {
        startTCP();
        return;
    }
    BaseAutoreleasePool pool;
    const uint16_t port = useSecondPort.exchange(!useSecondPort) ? secondInputPort_.load() : inputPort();
    auto socket = adoptRef<IOSocketAbstract>(new IOSocketUDP());
    socket->setAddress(nullptr, port);
    // Silence counts from before the socket is seen as adopted, so time passed after that is never missed.
    const double opened = now();
    if (socket->localPort() == 0 || !adoptSocket(socket)) {
        (void)socket->close();
        if (status() > kStatusStopped) {
            setStatus(kStatusNotConnected);
            Ref<InputAdapterUDPSocket> self(this);
            NSRunLoop::performOnMainThread([self] { self->scheduleReconnection(); }, false);
        }
        return;
    }
    cancelReconnection();
    setStatus(kStatusConnecting);
    readUDP(socket, opened);
}

void InputAdapterUDPSocket::readUDP(const BaseRef<IOSocketAbstract>& held, double opened)
{
    auto* socket = static_cast<IOSocketUDP*>(held.get());
    char datagram[kDatagramLimit + 1];
    double lastDatagram = opened;
    while (holdsSocket(socket)) {
        BaseAutoreleasePool pool;
        std::memset(datagram, 0, sizeof datagram);
        uint32_t size = kDatagramLimit;
        uint16_t senderPort = 0;
        if (!socket->receiveFromWithTimeout(nullptr, senderPort, datagram, size, kReadSlice)) {
            if (now() - lastDatagram >= kSilenceLimit)
                break;
            continue;
        }
        lastDatagram = now();
        if (status() != kStatusStopped)
            setStatus(kStatusConnected);
        if (size == 0)
            continue;
        std::lock_guard parsing(lock);
        messageBuffer_.append(datagram, size);
        bool framed = false;
        while (auto frame = messageBuffer_.nextMessage()) {
            framed = true;
            parseData(NSData::dataWithBytes(frame->data(), frame->size()).get());
        }
        if (!framed) {
            const std::string text(datagram, size);
            const std::size_t end = text.find(boundaryTextProtocol());
            if (end != std::string::npos)
                parseMessage(NSString::stringWithUTF8String(text.substr(0, end).c_str()).get());
        }
    }
    connectionEnded(held);
}
