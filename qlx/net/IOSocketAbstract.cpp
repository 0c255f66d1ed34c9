/*
 * Drives one IPv4 socket through its life: resolve, connect or listen, move bytes, close. Reads
 * and writes try the system call first and wait in waitForDescriptor only when the socket is not
 * ready; they hold ioLock_ shared meanwhile. Closing takes ioLock_ exclusively, so a failing read
 * or write must let go of it before it calls close. socketLock_ serialises connecting, listening,
 * closing and the passes of the accept loop, which is why close stops the loop before taking that
 * lock. A listening socket turns each accepted connection into a client driver, and may be
 * announced over DNS-SD.
 */
#include "qlx/net/IOSocketAbstract.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/net/MDnsWrapper.h"

namespace {

// How long one pass of the accept loop waits before looking at its flags.
constexpr int kAcceptWaitMilliseconds = 2000;
constexpr uint16_t kTXTRecordBufferLength = 512;

// Seconds on a clock that setting the system time does not move, so the difference of two readings
// is a true duration. A single reading means nothing by itself.
double monotonicNow()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Errors after which accept may simply be tried again: the connection in
// question is gone, not the listening socket.
bool isTransientAcceptError(int error)
{
    switch (error) {
    case EAGAIN:
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

// Installed by ignoreBrokenPipe. A handler, unlike SIG_IGN, is not inherited through exec: a
// program started from this process gets the default action back.
void doNothingOnSignal(int) {}

// sendfile has no "no signal" flag: while one lives, a broken pipe raises no
// signal on this thread (one raised is taken back).
class BrokenPipeSignalBlock {
public:
    BrokenPipeSignalBlock()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        // Looked up before blocking: a signal already pending here was not caused by the guarded
        // calls, and the destructor must leave it for whoever had it blocked.
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~BrokenPipeSignalBlock()
    {
        if (!alreadyPending_) {
            const timespec none {};
            // The zero time limit makes this a poll: it takes a pending SIGPIPE, or fails with
            // EAGAIN at once when there is none. It must come before the mask is restored, since
            // unblocking would deliver the signal.
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    BrokenPipeSignalBlock(const BrokenPipeSignalBlock&) = delete;
    BrokenPipeSignalBlock& operator=(const BrokenPipeSignalBlock&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

// The reply callback handed to DNSServiceRegister. It does nothing, as publishService takes its
// result from the return values of its calls.
void registrationDone(DNSSDRef, DNSSDFlags, DNSSDError, const char*, const char*, const char*, void*) {}

}  // namespace

IOSocketAbstract::IOSocketAbstract() = default;

IOSocketAbstract::~IOSocketAbstract()
{
    (void)close();
    unpublishService();
    release(options_);
}

// ---- descriptor ------------------------------------------------------------

void IOSocketAbstract::adoptDescriptor(int descriptor)
{
    {
        // Exclusive, because reads and writes on other threads use descriptor_ under the shared
        // lock.
        std::unique_lock<std::shared_mutex> io(ioLock_);
        descriptor_.reset(descriptor);
    }
    address_ = std::make_unique<sockaddr_in>();
    addressLength_ = sizeof(sockaddr_in);
}

// Called by the accept loop on a client that no other thread knows yet, hence no locks. The
// connected flag is stored last, with release order, so a thread that sees it through an acquiring
// load also sees the descriptor and the address.
void IOSocketAbstract::adoptConnection(int descriptor, const sockaddr_in& peer, socklen_t length)
{
    descriptor_.reset(descriptor);
    address_ = std::make_unique<sockaddr_in>(peer);
    addressLength_ = length;
    connected_.store(true, std::memory_order_release);
}

void IOSocketAbstract::dropDescriptor()
{
    // Waits for every read and write to leave the descriptor. A thread that still holds ioLock_
    // shared would wait for itself here, so callers release it first.
    std::unique_lock<std::shared_mutex> io(ioLock_);
    descriptor_.reset();
    // Bytes left over from this connection must not be served to reads on the next one.
    readAhead_.reset();
    readAheadStart_ = readAheadEnd_ = 0;
}

bool IOSocketAbstract::holdsDescriptor() const
{
    std::shared_lock<std::shared_mutex> io(ioLock_);
    return descriptor_.isValid();
}

// The limit covers the whole call, not each ppoll: the deadline is fixed once and the rest is
// worked out anew after an interruption. With a timeout of 5 and a signal after 2 seconds, the
// next ppoll gets 3 seconds. A timeout of 0 only looks and returns.
int IOSocketAbstract::waitForDescriptor(int descriptor, short events, int32_t timeout)
{
    if (timeout < 0)
        return -1;
    pollfd wait {descriptor, events, 0};
    const bool limited = timeout != kNoTimeLimit;
    const double deadline = monotonicNow() + timeout;
    for (;;) {
        timespec left {};
        if (limited) {
            const double remaining = std::max(0.0, deadline - monotonicNow());
            // Splits the seconds for ppoll: 2.75 becomes 2 s and 750000000 ns. The clamp to 0
            // above keeps a passed deadline from giving a negative time, which ppoll rejects.
            left.tv_sec = static_cast<time_t>(remaining);
            left.tv_nsec = static_cast<long>((remaining - static_cast<double>(left.tv_sec)) * 1e9);
        }
        const int ready = ppoll(&wait, 1, limited ? &left : nullptr, nullptr);
        // The result may hold POLLERR or POLLHUP, which the system reports unasked, so callers
        // test for the bits they need.
        if (ready >= 0)
            return ready ? wait.revents : 0;
        if (errno != EINTR)
            return -1;
    }
}

// ---- addresses ---------------------------------------------------------------

void IOSocketAbstract::setAddress(const char* host, uint16_t port)
{
    std::lock_guard<std::recursive_mutex> guard(socketLock_);
    // The name is only stored here. The lookup happens in resolveAddress, when connect or listen
    // runs.
    host_ = host ? std::optional<std::string>(host) : std::nullopt;
    port_ = port;
    if (!address_ || !descriptor_.isValid())
        // A socket that cannot be made fails the connect that follows.
        (void)createSocket();
}

// The base class has no socket kind. Unless a subclass overrides this, setAddress leaves no
// descriptor and connect and listen return false.
bool IOSocketAbstract::createSocket()
{
    return false;
}

bool IOSocketAbstract::addressFromHost(sockaddr_in& address) const
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    if (!host_) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    addrinfo hints {};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // No service name is passed, so the results carry no port; it was set above from port_. Only
    // the first address found is used.
    if (getaddrinfo(host_->c_str(), nullptr, &hints, &found) == 0 && found) {
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
        return true;
    }
    // inet_pton returns 0 for text that is not a dotted address, so only 1 counts as success.
    return inet_pton(AF_INET, host_->c_str(), &address.sin_addr) == 1;
}

bool IOSocketAbstract::resolveAddress()
{
    std::lock_guard<std::recursive_mutex> guard(socketLock_);
    if (!address_)
        return false;
    // Filled apart from the address block, so that a failed lookup leaves the block as it was.
    sockaddr_in address;
    if (!addressFromHost(address))
        return false;
    *address_ = address;
    return true;
}

BaseString* IOSocketAbstract::peerAddress() const
{
    if (!address_)
        return nullptr;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address_->sin_addr, text, sizeof text))
        return nullptr;
    return new (0) BaseString(text);
}

uint16_t IOSocketAbstract::localPort() const
{
    std::shared_lock<std::shared_mutex> io(ioLock_);
    // getsockname reports the port actually bound, which differs from port_ when port 0 let the
    // system choose. publishService relies on this.
    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    if (!descriptor_.isValid() || getsockname(descriptor_.get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}

// ---- connecting --------------------------------------------------------------

bool IOSocketAbstract::connectTo(const char* host, uint16_t port)
{
    setAddress(host, port);
    return connect();
}

bool IOSocketAbstract::connect()
{
    std::lock_guard<std::recursive_mutex> guard(socketLock_);
    // The order matters little for the result but saves work: an existing connection or a negative
    // limit fails before any name lookup. None of these early failures touches an existing
    // connection.
    if (isConnected() || connectTimeout < 0 || !resolveAddress() || !descriptor_.isValid())
        return false;
    const int descriptor = descriptor_.get();
    const auto* address = reinterpret_cast<const sockaddr*>(address_.get());

    // Without a limit of its own the attempt blocks for as long as the system allows.
    if (connectTimeout == 0) {
        if (::connect(descriptor, address, addressLength_) != 0) {
            dropDescriptor();
            return false;
        }
        connected_.store(true, std::memory_order_release);
        return true;
    }

    // The flags are kept so that the descriptor can be given back its former mode after the timed
    // attempt.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        dropDescriptor();
        return false;
    }
    if (::connect(descriptor, address, addressLength_) != 0) {
        // EINPROGRESS means the attempt goes on in the background. Any other error is final.
        if (errno != EINPROGRESS) {
            dropDescriptor();
            return false;
        }
        // Becoming ready does not mean success: a refused connection also ends the wait. SO_ERROR
        // holds the outcome, 0 when connected, so POLLERR and POLLHUP are let through to that
        // check.
        const int events = waitForDescriptor(descriptor, POLLIN | POLLOUT, connectTimeout);
        int pending = 0;
        socklen_t length = sizeof pending;
        if (events <= 0 || !(events & (POLLIN | POLLOUT | POLLERR | POLLHUP)) ||
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0) {
            dropDescriptor();
            // Set after dropDescriptor, as closing may change errno. A refused connection gives
            // pending = ECONNREFUSED, which is passed on; when time runs out, pending is 0 and
            // events is 0, giving ETIMEDOUT.
            errno = pending > 0 ? pending : events == 0 ? ETIMEDOUT : errno;
            return false;
        }
    }
    fcntl(descriptor, F_SETFL, flags);
    connected_.store(true, std::memory_order_release);
    return true;
}

// ---- listening ---------------------------------------------------------------

void IOSocketAbstract::setOptions(BaseDictionary* options, uint32_t clientLimit)
{
    // The accept loop reads the client limit and publication reads the options, so neither may
    // change while the socket is listening.
    if (isListening())
        return;
    setRetained(options_, options);
    clientLimit_ = clientLimit;
}

// With no protocol publishService returns false, so a subclass must name one to be announced.
const char* IOSocketAbstract::serviceProtocol() const
{
    return nullptr;
}

bool IOSocketAbstract::listen()
{
    {
        // Held only while the descriptor is prepared; it is released before the accept thread
        // starts, whose passes take the same lock.
        std::lock_guard<std::recursive_mutex> guard(socketLock_);
        if (!resolveAddress() || !descriptor_.isValid())
            return false;
        const int descriptor = descriptor_.get();
        if (bind(descriptor, reinterpret_cast<const sockaddr*>(address_.get()), addressLength_) != 0 ||
            ::listen(descriptor, SOMAXCONN) != 0)
            return false;
        // Accept must never block: a client that gives up between the wait
        // and the accept would otherwise hold the loop.
        const int flags = fcntl(descriptor, F_GETFL);
        // Created before the accept thread starts, because each of its passes polls this
        // descriptor next to the listening one.
        wake_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0 || !wake_.isValid())
            return false;
    }
    if (options_)
        (void)publishService();  // unannounced, it still serves
    return IODriverAbstract::listen();
}

// Adds one to the event counter. The accept loop never reads the counter, so it stays readable and
// each later poll returns at once, until close resets wake_. A wake-up that arrives between two
// polls is therefore not lost.
void IOSocketAbstract::willStop()
{
    if (wake_.isValid()) {
        const uint64_t one = 1;
        while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
}

void IOSocketAbstract::acceptLoop()
{
    while (isListening() && isRunning()) {
        // One pool per pass, so that temporary objects do not pile up for as long as the thread
        // runs.
        BaseAutoreleasePool pool;
        // Held through the wait below, up to 2 seconds, as well as through the handling of a
        // client. Another thread that needs this lock waits that long unless the loop is woken.
        std::lock_guard<std::recursive_mutex> guard(socketLock_);
        const int descriptor = descriptor_.get();
        if (descriptor < 0)
            break;
        pollfd waits[2] = {{descriptor, POLLIN | POLLPRI, 0}, {wake_.get(), POLLIN, 0}};
        const int ready = poll(waits, 2, kAcceptWaitMilliseconds);
        if (ready < 0 && errno != EINTR)
            break;
        // Covers a timeout, an interrupted poll and a wake-up. After a failed poll the short
        // circuit keeps revents from being consulted.
        if (ready <= 0 || waits[1].revents)
            continue;  // the loop's condition decides
        if (!(waits[0].revents & POLLIN))
            break;  // an exceptional condition on the listening socket

        sockaddr_in peer {};
        socklen_t length = addressLength_;
        const int connection = accept4(descriptor, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (connection < 0) {
            if (isTransientAcceptError(errno))
                continue;
            break;
        }
        // The connection is accepted first and then closed, so the peer learns of the refusal
        // instead of sitting in the backlog. With a limit of 2 and two clients present, a third is
        // closed here; a limit of 0 skips the check.
        if (clientLimit_ && clientCount() >= clientLimit_) {
            ::close(connection);
            continue;
        }
        // The subclass chooses the client's type. A driver that is not a socket cannot take the
        // connection, so both are given up.
        IODriverAbstract* driver = newSocket();
        auto* client = dynamic_cast<IOSocketAbstract*>(driver);
        if (!client) {
            release(driver);
            ::close(connection);
            continue;
        }
        // Must precede addClient: whoever is told of the new client expects it connected, with its
        // peer address in place.
        client->adoptConnection(connection, peer, length);
        addClient(client);
        // Gives up the loop's own reference from newSocket.
        release(client);
    }
}

// ---- closing -----------------------------------------------------------------

bool IOSocketAbstract::close()
{
    // Also without a connection: a bound datagram socket holds its port.
    // Two threads may close at once (a responder ending and its server
    // stopping): the descriptor is only looked at under its lock.
    if (isConnected() || isListening() || holdsDescriptor()) {
        // Before the lock: each pass of the accept loop holds it.
        stop();
        std::lock_guard<std::recursive_mutex> guard(socketLock_);
        // Wakes a read or write in progress on another thread, which then
        // leaves the descriptor to dropDescriptor.
        {
            // Shared, not exclusive: a reader waiting for data holds the lock shared, and only the
            // shutdown below makes it let go.
            std::shared_lock<std::shared_mutex> io(ioLock_);
            if (descriptor_.isValid())
                shutdown(descriptor_.get(), SHUT_RDWR);
        }
        // Once the shutdown has woken them, readers and writers leave and the exclusive lock
        // inside can be had.
        dropDescriptor();
        connected_.store(false, std::memory_order_release);
        address_.reset();
        addressLength_ = 0;
        // Only after stop, which may still write to this descriptor through willStop.
        wake_.reset();
    }
    (void)IODriverAbstract::close();
    return !isConnected() && !isListening();
}

// ---- reading and writing -----------------------------------------------------

bool IOSocketAbstract::hasDataAvailable()
{
    std::shared_lock<std::shared_mutex> io(ioLock_);
    // The block is checked first, since the system may have nothing left while bytes are still
    // held here. An event of any kind counts, so a peer that has closed also gives true, and the
    // next read then finds the end.
    return isConnected() && descriptor_.isValid() &&
           (readAheadStart_ < readAheadEnd_ || waitForDescriptor(descriptor_.get(), POLLIN, 0) > 0);
}

uint32_t IOSocketAbstract::takeReadAhead(char* destination, uint32_t count)
{
    // Start never passes end, so the subtraction cannot wrap. With start 100, end 130 and count
    // 50, 30 bytes move and start becomes 130: the block is empty.
    const uint32_t taken = std::min(count, readAheadEnd_ - readAheadStart_);
    if (taken) {
        std::memcpy(destination, readAhead_.get() + readAheadStart_, taken);
        readAheadStart_ += taken;
    }
    return taken;
}

// Receives and sends never wait in the system: they try at once and wait
// for the descriptor only when it has nothing (or no room), so the
// descriptor's own blocking mode does not matter, and data already there
// costs no wait.
bool IOSocketAbstract::readWithTimeout(void* destination, uint32_t& count, int32_t timeout)
{
    return receive(destination, count, timeout, true);
}

bool IOSocketAbstract::readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout)
{
    return receive(destination, count, timeout, false);
}

// Serves bytes read ahead first, then receives until count is reached or, when whole is false,
// until there is at least one byte. The timeout applies afresh to each wait. Asking for 0 bytes
// succeeds without looking at the descriptor.
bool IOSocketAbstract::receive(void* destination, uint32_t& count, int32_t timeout, bool whole)
{
    if (count == 0)
        return true;
    auto* bytes = static_cast<char*>(destination);
    uint32_t done = 0;
    bool broken = false;
    {
        std::shared_lock<std::shared_mutex> io(ioLock_);
        const int descriptor = descriptor_.get();
        if (descriptor < 0) {
            count = 0;
            return false;
        }
        done = takeReadAhead(bytes, count);
        while (done < count && (whole || done == 0)) {
            // A short request fills the read-ahead block; a long one goes
            // straight to its destination.
            const bool ahead = readsAhead_ && count - done < kReadAheadLength;
            if (ahead && !readAhead_)
                readAhead_ = std::make_unique<char[]>(kReadAheadLength);
            const ssize_t got = ahead ? recv(descriptor, readAhead_.get(), kReadAheadLength, MSG_DONTWAIT)
                                      : recv(descriptor, bytes + done, count - done, MSG_DONTWAIT);
            if (got > 0) {
                if (ahead) {
                    readAheadStart_ = 0;
                    readAheadEnd_ = static_cast<uint32_t>(got);
                    // May move fewer bytes than were received; the rest stays in the block for the
                    // next read.
                    done += takeReadAhead(bytes + done, count - done);
                } else {
                    done += static_cast<uint32_t>(got);
                }
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const int events = waitForDescriptor(descriptor, POLLIN | POLLPRI, timeout);
                if (events <= 0)
                    break;  // out of time or a failed wait: the socket stays open
                if (!(events & POLLIN)) {
                    broken = true;  // an exceptional condition only
                    break;
                }
                continue;
            }
            broken = true;  // the peer closed, or the connection failed
            break;
        }
    }
    count = done;
    // Outside the block above, because close needs ioLock_ exclusively.
    if (broken)
        (void)close();
    // Bytes that came before a failure still count: if 60 of 100 arrive and the peer closes, count
    // is 60 and the result true, though the socket is now closed. Callers needing all bytes must
    // compare count.
    return done > 0;
}

bool IOSocketAbstract::waitForRoom(int descriptor, int32_t timeout)
{
    const int events = waitForDescriptor(descriptor, POLLOUT, timeout);
    // An error or hang-up without POLLOUT gives false. When both are reported the caller tries to
    // send again and gets the error from that call.
    return events > 0 && (events & POLLOUT);
}

bool IOSocketAbstract::writeWithTimeout(const void* source, uint32_t count, int32_t timeout)
{
    const auto* bytes = static_cast<const char*>(source);
    uint32_t done = 0;
    {
        std::shared_lock<std::shared_mutex> io(ioLock_);
        const int descriptor = descriptor_.get();
        if (descriptor < 0)
            return false;
        while (done < count) {
            // Checked on each round, so a close by another thread ends the write between two
            // sends.
            if (!isConnected())
                return false;
            // May take only part of the bytes; the loop goes on from done. MSG_NOSIGNAL turns a
            // vanished peer into an EPIPE error.
            const ssize_t put = send(descriptor, bytes + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put > 0) {
                done += static_cast<uint32_t>(put);
                continue;
            }
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                waitForRoom(descriptor, timeout))
                continue;
            break;  // out of time, a failed wait, or an error on the socket
        }
    }
    // On failure part of the data may already be out and the caller is not told how much, so the
    // stream cannot be resumed and is closed.
    if (done == count)
        return true;
    (void)close();
    return false;
}

// Returns true only when all wanted bytes went out; count tells how many did. A file that ends
// early gives false with the socket left open, while a timeout or socket error closes it.
bool IOSocketAbstract::writeFileWithTimeout(int file, int64_t offset, int64_t& count, int32_t timeout)
{
    const int64_t wanted = count;
    int64_t done = 0;
    bool broken = false;
    bool unsupported = false;
    {
        std::shared_lock<std::shared_mutex> io(ioLock_);
        const int descriptor = descriptor_.get();
        if (descriptor < 0) {
            count = 0;
            return false;
        }
        // sendfile takes no "don't wait" flag: the descriptor must not block.
        const int flags = fcntl(descriptor, F_GETFL);
        // The non-blocking mode is not undone afterwards. The other reads and writes here pass
        // MSG_DONTWAIT and do not depend on it.
        broken = flags < 0 || (!(flags & O_NONBLOCK) && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0);
        // sendfile advances this copy and leaves the file's own offset alone, so the next round
        // continues where the last one stopped.
        off_t position = static_cast<off_t>(offset);
        const BrokenPipeSignalBlock noSignal;
        while (!broken && done < wanted) {
            if (!isConnected()) {
                count = done;
                return false;
            }
            const ssize_t put =
                sendfile(descriptor, file, &position, static_cast<std::size_t>(std::min<int64_t>(wanted - done, 1 << 30)));
            if (put > 0) {
                done += put;
                continue;
            }
            if (put == 0)
                break;  // the file ended early; the connection is sound
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN && waitForRoom(descriptor, timeout))
                continue;
            // A file that sendfile cannot read from is sent the plain way.
            unsupported = done == 0 && (error == EINVAL || error == ENOSYS);
            broken = !unsupported;
        }
    }
    if (unsupported)
        return IODriverAbstract::writeFileWithTimeout(file, offset, count, timeout);
    count = done;
    if (broken)
        (void)close();
    return done == wanted;
}

bool IOSocketAbstract::readExactly(BaseBuffer* buffer, uint32_t count)
{
    // Evaluated left to right: the length is set before bytes() is asked for, so the pointer
    // belongs to a buffer of the right size.
    return buffer && buffer->setLength(count) && readFully(buffer->bytes(), count);
}

bool IOSocketAbstract::readUntil(const char* delimiter, BaseBuffer* buffer, int32_t timeout)
{
    return readUntilWithLimit(delimiter, buffer, timeout, UINT32_MAX);
}

bool IOSocketAbstract::readUntilWithLimit(const char* delimiter, BaseBuffer* buffer, int32_t timeout, uint32_t limit)
{
    if (!delimiter || !buffer || !buffer->setLength(0))
        return false;
    // The ending is tested before the limit, so a delimiter that lands exactly on the limit still
    // succeeds. With limit 4 and delimiter "\r\n", "ab\r\n" gives true and "abcd" gives false.
    while (!buffer->hasSuffix(delimiter)) {
        if (buffer->length() >= limit)
            return false;
        char byte;
        uint32_t got = 1;
        // Timeout 0 needs its own path, because readWithTimeout would take it as no waiting at
        // all. With one byte asked for, a true result means that the byte is there, so got needs
        // no check.
        const bool read = timeout == 0 ? readFully(&byte, 1) : readWithTimeout(&byte, got, timeout);
        if (!read || !buffer->appendByte(static_cast<uint8_t>(byte)))
            return false;
    }
    return true;
}

// ---- publication -------------------------------------------------------------

bool IOSocketAbstract::publishService()
{
    // An earlier announcement goes first, as the record and the registration below are
    // overwritten.
    unpublishService();
    const char* protocol = serviceProtocol();
    wrapper_ = MDnsWrapper::sharedWrapper();
    if (!wrapper_ || !protocol)
        return false;
    const MDnsWrapper::Functions& dnssd = wrapper_->functions();

    dnssd.TXTRecordCreate(&txtRecord_, kTXTRecordBufferLength);
    const auto* entries =
        dynamic_cast<const BaseDictionary*>(BaseDictionary::objectForCStringKey(options_, "SOCKET_TXT_RECORD_ENTRIES"));
    // Entries whose value is not a string are passed over.
    for (BaseDictionary::ConstIterator entry(entries); entry; entry.next()) {
        // One length byte: a longer value is cut to its length modulo 256.
        if (const auto* value = dynamic_cast<const BaseString*>(entry.value()))
            dnssd.TXTRecordSetValue(&txtRecord_, entry.key()->cString(), static_cast<uint8_t>(value->length()),
                                    value->bytes());
    }

    const auto* type = dynamic_cast<const BaseString*>(BaseDictionary::objectForCStringKey(options_, "MDNS_SERVICE_TYPE"));
    const auto* name = dynamic_cast<const BaseString*>(BaseDictionary::objectForCStringKey(options_, "MDNS_SERVICE_NAME"));
    if (!type || !name)
        return false;
    // Type "http" with protocol "_tcp" gives "_http._tcp.".
    const std::string registrationType = std::string("_") + type->cString() + "." + protocol + ".";
    // With port 0 the system has chosen the port, so this works only once the socket is bound;
    // listen binds before it publishes.
    const uint16_t port = port_ ? port_ : localPort();

    DNSSDError error = dnssd.DNSServiceRegister(&registration_, 0, 0, name->cString(), registrationType.c_str(),
                                                nullptr, nullptr, htons(port), dnssd.TXTRecordGetLength(&txtRecord_),
                                                dnssd.TXTRecordGetBytesPtr(&txtRecord_), registrationDone, this);
    // Registering only sends the request. This call reads the service's reply, waiting for it if
    // need be, and runs registrationDone.
    if (error == kDNSSDNoError)
        error = dnssd.DNSServiceProcessResult(registration_);
    return error == kDNSSDNoError;
}

bool IOSocketAbstract::unpublishService()
{
    // wrapper_ is cleared at the end, so calling this again, as publishService and the destructor
    // do, has no further effect.
    if (wrapper_ && wrapper_->isLoaded()) {
        const MDnsWrapper::Functions& dnssd = wrapper_->functions();
        if (registration_)
            dnssd.DNSServiceRefDeallocate(registration_);
        registration_ = nullptr;
        dnssd.TXTRecordDeallocate(&txtRecord_);
        // Last, because the function table used above belongs to the wrapper.
        MDnsWrapper::releaseShared(wrapper_);
        wrapper_ = nullptr;
    }
    return true;
}

// Changes the SIGPIPE action for the whole process, replacing any handler set before. A write to a
// closed connection then returns EPIPE to its caller. The sends in this class do not need it, as
// they hold the signal back themselves.
void IOSocketAbstract::ignoreBrokenPipe()
{
    struct sigaction action {};
    action.sa_handler = doNothingOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}
