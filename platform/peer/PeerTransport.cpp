#include "platform/peer/PeerTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dnssd/DNSSDTXTRecord.h"

namespace {

constexpr char kSessionKey[] = "session";
constexpr char kNameKey[] = "name";
// A peer that does not read its data is dropped past this much waiting output.
constexpr std::size_t kMaxOutput = 4 * PeerFrame::kMaxBodyLength;

FileDescriptor loopbackSocket()
{
    return FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

std::string txtValue(uint16_t length, const unsigned char* bytes, const char* key)
{
    uint8_t valueLength = 0;
    const void* value = txtRecordValue(length, bytes, key, &valueLength);
    return value ? std::string(static_cast<const char*>(value), valueLength) : std::string();
}

}  // namespace

PeerTransport::PeerTransport(Identity identity, Sink sink) : identity_(std::move(identity)), sink_(std::move(sink)) {}

PeerTransport::~PeerTransport()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        const uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }
    closeAll();
    stopDiscovery();
}

bool PeerTransport::start()
{
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_.isValid())
        return false;
    if (identity_.server) {
        listener_ = loopbackSocket();
        sockaddr_in address = loopbackAddress(0);
        socklen_t length = sizeof address;
        if (!listener_.isValid() || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_.get(), 8) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void PeerTransport::post(std::function<void()> command)
{
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    const uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
}

void PeerTransport::setAvailable(bool available)
{
    post([this, available] {
        if (identity_.server)
            announce(available);
        else
            browse(available);
    });
}

void PeerTransport::connect(const std::string& peerID)
{
    post([this, peerID] { openConnection(peerID); });
}

void PeerTransport::disconnect(const std::string& peerID)
{
    post([this, peerID] {
        std::erase_if(connections_, [&](const auto& connection) { return connection->peerID == peerID; });
    });
}

void PeerTransport::accept(const std::string& peerID)
{
    post([this, peerID] {
        Connection* connection = connectionFor(peerID);
        if (!connection || connection->state != Connection::requested)
            return;
        connection->state = Connection::open;
        queue(*connection, PeerFrame {PeerFrame::accept, {}});
        emit(Event::connected, *connection);
    });
}

void PeerTransport::deny(const std::string& peerID)
{
    post([this, peerID] {
        Connection* connection = connectionFor(peerID);
        if (!connection || connection->state != Connection::requested)
            return;
        // The refusal is one small frame: it leaves at once or not at all.
        const std::vector<uint8_t> refusal = PeerFrame {PeerFrame::deny, {}}.encode();
        (void)!::send(connection->socket.get(), refusal.data(), refusal.size(), MSG_NOSIGNAL);
        std::erase_if(connections_, [&](const std::unique_ptr<Connection>& c) { return c.get() == connection; });
    });
}

void PeerTransport::send(const std::string& peerID, std::vector<uint8_t> bytes)
{
    post([this, peerID, bytes = std::move(bytes)]() mutable {
        Connection* connection = connectionFor(peerID);
        if (connection && connection->state == Connection::open && bytes.size() <= PeerFrame::kMaxBodyLength)
            queue(*connection, PeerFrame {PeerFrame::data, std::move(bytes)});
    });
}

void PeerTransport::disconnectAll()
{
    post([this] { closeAll(); });
}

void PeerTransport::run()
{
    for (;;) {
        std::vector<pollfd> waits {{wake_.get(), POLLIN, 0}};
        if (listener_.isValid())
            waits.push_back({listener_.get(), POLLIN, 0});
        const int browserSocket = dnssdRefSocket(browser_);
        if (browserSocket >= 0)
            waits.push_back({browserSocket, POLLIN, 0});
        const std::size_t firstConnection = waits.size();
        for (const auto& connection : connections_)
            waits.push_back({connection->socket.get(),
                             short(POLLIN | (connection->output.empty() && !connection->connecting ? 0 : POLLOUT)), 0});
        if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
            return;

        if (waits[0].revents) {
            uint64_t count;
            (void)!::read(wake_.get(), &count, sizeof count);
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return;
            }
            runCommands();
            // The commands may have closed and opened sockets (a number can
            // come back for another): poll the new set before reading any.
            continue;
        }
        for (std::size_t i = firstConnection; i < waits.size(); ++i) {
            if (!waits[i].revents)
                continue;
            Connection& connection = *connections_[i - firstConnection];
            if (waits[i].revents & POLLOUT)
                writeTo(connection);
            if (connection.socket.isValid() && (waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
                readFrom(connection);
        }
        std::erase_if(connections_, [](const auto& connection) { return !connection->socket.isValid(); });
        for (std::size_t i = 1; i < firstConnection; ++i) {
            if (!waits[i].revents)
                continue;
            if (waits[i].fd == listener_.get())
                acceptClient();
            else
                (void)dnssdProcessResult(browser_);
        }
    }
}

void PeerTransport::runCommands()
{
    for (;;) {
        std::function<void()> command;
        {
            std::lock_guard lock(mutex_);
            if (commands_.empty())
                return;
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        command();
    }
}

void PeerTransport::announce(bool available)
{
    if (!available) {
        dnssdRefDeallocate(registration_);
        registration_ = nullptr;
        return;
    }
    if (registration_)
        return;
    DNSSDTXTRecord txt;
    txtRecordCreate(&txt, 0);
    const std::string session = identity_.sessionID.substr(0, 255);
    const std::string name = identity_.displayName.substr(0, 255);
    (void)txtRecordSetValue(&txt, kSessionKey, static_cast<uint8_t>(session.size()), session.data());
    (void)txtRecordSetValue(&txt, kNameKey, static_cast<uint8_t>(name.size()), name.data());
    if (dnssdRegister(&registration_, 0, 0, identity_.peerID.c_str(), kServiceType, nullptr, nullptr, htons(port_),
                      txtRecordLength(&txt), txtRecordBytes(&txt), nullptr, nullptr) != kDNSSDNoError)
        registration_ = nullptr;
    txtRecordDeallocate(&txt);
}

void PeerTransport::browse(bool available)
{
    if (!available) {
        stopDiscovery();
        return;
    }
    if (!browser_ && dnssdBrowse(&browser_, 0, 0, kServiceType, nullptr, &browseReply, this) != kDNSSDNoError)
        browser_ = nullptr;
}

void PeerTransport::stopDiscovery()
{
    dnssdRefDeallocate(browser_);
    browser_ = nullptr;
    servers_.clear();
    dnssdRefDeallocate(registration_);
    registration_ = nullptr;
}

void PeerTransport::browseReply(DNSSDRef, DNSSDFlags flags, uint32_t, DNSSDError error, const char* name,
                                const char*, const char*, void* context)
{
    auto* self = static_cast<PeerTransport*>(context);
    if (error != kDNSSDNoError || !name || name == self->identity_.peerID)
        return;
    if (!(flags & kDNSSDFlagAdd)) {
        if (self->servers_.erase(name))
            self->sink_(Event {Event::peerUnavailable, name, {}, {}});
        return;
    }
    DNSSDRef resolver = nullptr;
    self->resolved_.reset();
    if (dnssdResolve(&resolver, 0, 0, name, kServiceType, nullptr, &resolveReply, self) == kDNSSDNoError)
        (void)dnssdProcessResult(resolver);
    dnssdRefDeallocate(resolver);
    if (!self->resolved_ || self->servers_.count(name))
        return;
    self->servers_[name] = *self->resolved_;
    self->sink_(Event {Event::peerAvailable, name, self->resolved_->displayName, {}});
}

void PeerTransport::resolveReply(DNSSDRef, DNSSDFlags, uint32_t, DNSSDError error, const char*, const char*,
                                 uint16_t port, uint16_t txtLength, const unsigned char* txtRecord, void* context)
{
    auto* self = static_cast<PeerTransport*>(context);
    if (error != kDNSSDNoError || txtValue(txtLength, txtRecord, kSessionKey) != self->identity_.sessionID)
        return;
    self->resolved_ = Server {ntohs(port), txtValue(txtLength, txtRecord, kNameKey)};
}

void PeerTransport::openConnection(const std::string& peerID)
{
    auto server = servers_.find(peerID);
    auto connection = std::make_unique<Connection>();
    connection->peerID = peerID;
    connection->state = Connection::awaitingAcceptance;
    if (server == servers_.end()) {
        emit(Event::connectionFailed, *connection);
        return;
    }
    connection->displayName = server->second.displayName;
    connection->socket = loopbackSocket();
    const sockaddr_in address = loopbackAddress(server->second.port);
    if (!connection->socket.isValid() ||
        (::connect(connection->socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         errno != EINPROGRESS)) {
        emit(Event::connectionFailed, *connection);
        return;
    }
    connection->connecting = true;
    queue(*connection, PeerFrame::makeHello({identity_.sessionID, identity_.peerID, identity_.displayName}));
    // One attempt per peer: a new one replaces the old.
    std::erase_if(connections_, [&](const auto& c) { return c->peerID == peerID; });
    connections_.push_back(std::move(connection));
}

void PeerTransport::acceptClient()
{
    const int descriptor = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0)
        return;
    auto connection = std::make_unique<Connection>();
    connection->socket.reset(descriptor);
    connections_.push_back(std::move(connection));
}

void PeerTransport::writeTo(Connection& connection)
{
    if (connection.connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(connection.socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            lose(connection);
            return;
        }
        connection.connecting = false;
    }
    while (!connection.output.empty()) {
        const ssize_t written =
            ::send(connection.socket.get(), connection.output.data(), connection.output.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                lose(connection);
            return;
        }
        connection.output.erase(connection.output.begin(), connection.output.begin() + written);
    }
}

void PeerTransport::readFrom(Connection& connection)
{
    uint8_t bytes[16384];
    const ssize_t count = ::recv(connection.socket.get(), bytes, sizeof bytes, 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (count <= 0) {
        lose(connection);
        return;
    }
    connection.reader.append(bytes, static_cast<std::size_t>(count));
    while (connection.socket.isValid()) {
        std::optional<PeerFrame> frame = connection.reader.next();
        if (!frame)
            break;
        handleFrame(connection, *frame);
    }
    if (connection.reader.failed() && connection.socket.isValid())
        lose(connection);
}

void PeerTransport::handleFrame(Connection& connection, const PeerFrame& frame)
{
    switch (connection.state) {
    case Connection::awaitingHello: {
        std::optional<PeerFrame::Hello> hello = frame.readHello();
        if (!hello || hello->sessionID != identity_.sessionID || connectionFor(hello->peerID)) {
            connection.socket.reset();
            return;
        }
        connection.peerID = hello->peerID;
        connection.displayName = hello->displayName;
        connection.state = Connection::requested;
        emit(Event::connectionRequest, connection);
        return;
    }
    case Connection::awaitingAcceptance:
        if (frame.kind == PeerFrame::accept) {
            connection.state = Connection::open;
            emit(Event::connected, connection);
        } else {
            lose(connection);
        }
        return;
    case Connection::requested:
        // Nothing may come before the answer.
        lose(connection);
        return;
    case Connection::open:
        if (frame.kind == PeerFrame::data)
            emit(Event::data, connection, frame.body);
        else
            lose(connection);
        return;
    }
}

void PeerTransport::queue(Connection& connection, const PeerFrame& frame)
{
    const std::vector<uint8_t> bytes = frame.encode();
    if (connection.output.size() + bytes.size() > kMaxOutput) {
        lose(connection);
        return;
    }
    connection.output.insert(connection.output.end(), bytes.begin(), bytes.end());
    if (!connection.connecting)
        writeTo(connection);
}

void PeerTransport::lose(Connection& connection)
{
    if (!connection.socket.isValid())
        return;
    connection.socket.reset();
    switch (connection.state) {
    case Connection::awaitingHello:
        return;
    case Connection::awaitingAcceptance:
    case Connection::requested:
        emit(Event::connectionFailed, connection);
        return;
    case Connection::open:
        emit(Event::disconnected, connection);
        return;
    }
}

void PeerTransport::emit(Event::Kind kind, const Connection& connection, std::vector<uint8_t> bytes)
{
    sink_(Event {kind, connection.peerID, connection.displayName, std::move(bytes)});
}

PeerTransport::Connection* PeerTransport::connectionFor(const std::string& peerID)
{
    for (const auto& connection : connections_)
        if (connection->socket.isValid() && connection->peerID == peerID)
            return connection.get();
    return nullptr;
}

void PeerTransport::closeAll()
{
    connections_.clear();
}
