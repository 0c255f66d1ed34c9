#include "app/sensors/InputAdapterSocket.h"

#include <thread>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/net/IOSocketTCP.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";
// Each wait for bytes is this long, so silence and a stop are noticed soon.
constexpr int32_t kReadSlice = 1;

}  // namespace

InputAdapterSocket::InputAdapterSocket(const InputAdapterClass& adapterClass)
    : InputAdapterAbstract(adapterClass), splitter_(boundaryBinaryProtocol_, boundaryTextProtocol_)
{
}

InputAdapterSocket::~InputAdapterSocket()
{
    if (io_)
        (void)io_->close();
    if (scheduleReconnectionTimer_)
        scheduleReconnectionTimer_->invalidate();
}

std::string InputAdapterSocket::inputAddress() const
{
    std::lock_guard guard(ioMutex_);
    return inputAddress_;
}

void InputAdapterSocket::setInputAddress(std::string address)
{
    std::lock_guard guard(ioMutex_);
    inputAddress_ = std::move(address);
}

std::string InputAdapterSocket::boundaryTextProtocol() const
{
    std::lock_guard guard(ioMutex_);
    return boundaryTextProtocol_;
}

void InputAdapterSocket::setBoundaryTextProtocol(std::string terminator)
{
    {
        std::lock_guard guard(ioMutex_);
        boundaryTextProtocol_ = terminator;
    }
    std::lock_guard parsing(lock);
    splitter_.setTerminator(std::move(terminator));
}

bool InputAdapterSocket::protocolIsTextual() const
{
    std::lock_guard parsing(const_cast<std::mutex&>(lock));
    return splitter_.protocolIsTextual();
}

double InputAdapterSocket::now()
{
    return PlatformClock::current().monotonicSeconds();
}

bool InputAdapterSocket::_startAdapter()
{
    const int state = status();
    if (!inputAddress().empty() && inputPort_ != 0 && (state == kStatusStopped || state == kStatusNotConnected)) {
        setStatus(kStatusConnecting);
        launch();
    }
    return InputAdapterAbstract::_startAdapter();
}

void InputAdapterSocket::launch()
{
    ++threads_;
    Ref<InputAdapterSocket> self(this);
    std::thread([self] {
        self->_start();
        --self->threads_;
    }).detach();
}

bool InputAdapterSocket::_stopAdapter()
{
    BaseRef<IOSocketAbstract> socket;
    {
        std::lock_guard guard(ioMutex_);
        socket = std::move(io_);
        io_ = nullptr;
    }
    if (socket)
        (void)socket->close();  // wakes the connection thread, which then ends
    cancelReconnection();
    return InputAdapterAbstract::_stopAdapter();
}

void InputAdapterSocket::_start()
{
    startTCP();
}

void InputAdapterSocket::scheduleReconnection()
{
    if (scheduleReconnectionTimer_ || status() == kStatusStopped)
        return;
    Ref<InputAdapterSocket> self(this);
    scheduleReconnectionTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        kReconnectionInterval, true, [self](NSTimer*) {
            if (self->status() != kStatusStopped)
                (void)self->_startAdapter();
        });
}

void InputAdapterSocket::cancelReconnection()
{
    Ref<InputAdapterSocket> self(this);
    auto cancel = [self] {
        if (self->scheduleReconnectionTimer_)
            self->scheduleReconnectionTimer_->invalidate();
        self->scheduleReconnectionTimer_ = nullptr;
    };
    if (NSThread::isMainThread())
        cancel();
    else
        NSRunLoop::performOnMainThread(cancel, false);
}

BaseRef<IOSocketAbstract> InputAdapterSocket::socket() const
{
    std::lock_guard guard(ioMutex_);
    return io_;
}

bool InputAdapterSocket::adoptSocket(BaseRef<IOSocketAbstract> socket)
{
    std::lock_guard guard(ioMutex_);
    if (status() == kStatusStopped)
        return false;
    if (io_)
        (void)io_->close();
    io_ = std::move(socket);
    return true;
}

bool InputAdapterSocket::holdsSocket(const IOSocketAbstract* socket) const
{
    std::lock_guard guard(ioMutex_);
    return io_.get() == socket;
}

void InputAdapterSocket::startTCP()
{
    BaseAutoreleasePool pool;
    auto socket = adoptRef<IOSocketAbstract>(new IOSocketTCP());
    socket->connectTimeout = kConnectTimeout;
    const std::string address = inputAddress();
    if (!socket->connectTo(address.c_str(), inputPort_)) {
        if (status() > kStatusStopped) {
            Diagnostics::report(Diagnostics::Level::info, kLogArea, "IA_Socket : connection failed");
            setStatus(kStatusNotConnected);
            Ref<InputAdapterSocket> self(this);
            NSRunLoop::performOnMainThread([self] { self->scheduleReconnection(); }, false);
        }
        return;
    }
    // Silence counts from before the socket is seen as adopted, so time passed after that is never missed.
    const double opened = now();
    if (!adoptSocket(socket)) {
        (void)socket->close();
        return;
    }
    cancelReconnection();
    {
        std::lock_guard parsing(lock);
        splitter_.reset();
    }
    setStatus(kStatusConnected);
    readTCP(socket, opened);
}

void InputAdapterSocket::readTCP(const BaseRef<IOSocketAbstract>& socket, double opened)
{
    char bytes[512];
    double lastByte = opened;
    while (holdsSocket(socket.get()) && socket->isConnected()) {
        BaseAutoreleasePool pool;
        uint32_t count = sizeof bytes;
        if (socket->readAvailableWithTimeout(bytes, count, kReadSlice) && count > 0) {
            lastByte = now();
            std::lock_guard parsing(lock);
            splitter_.feed(
                bytes, count, [this](const std::string& frame) { parseData(NSData::dataWithBytes(frame.data(), frame.size()).get()); },
                [this](const std::string& message) {
                    parseMessage(NSString::stringWithUTF8String(message.c_str()).get());
                });
            continue;
        }
        if (now() - lastByte >= kSilenceLimit)
            break;
    }
    connectionEnded(socket);
}

void InputAdapterSocket::connectionEnded(const BaseRef<IOSocketAbstract>& socket)
{
    bool lost = false;
    {
        std::lock_guard guard(ioMutex_);
        if (io_.get() == socket.get()) {
            io_ = nullptr;
            lost = true;
        }
    }
    (void)socket->close();
    Diagnostics::report(Diagnostics::Level::info, kLogArea, "IA Socket, closed socket");
    if (!lost || status() == kStatusStopped)
        return;
    resetValues();
    setStatus(kStatusNotConnected);
    Ref<InputAdapterSocket> self(this);
    NSRunLoop::performOnMainThread([self] { self->scheduleReconnection(); }, false);
}
