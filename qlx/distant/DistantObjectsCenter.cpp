/*
 * Carries whole objects over TCP, each connection opening with a login. A listening server learns
 * of a client by notification, wraps its socket in an endpoint and starts that endpoint's thread,
 * which runs admit and goes on to receiveLoop only when the login was accepted. From its creation
 * until endpointDidLeaveHandshake the endpoint stands in handshaking_, and close waits for that
 * list to empty before it closes the endpoints the server kept. serverLock_ guards both lists,
 * closing_ and the device name, while sendLock_ keeps outgoing objects whole. A client calls login
 * before setDelegate, since the thread started there reads the same socket.
 */
#include "qlx/distant/DistantObjectsCenter.h"

#include <algorithm>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantHandshakeReader.h"
#include "qlx/distant/DistantObjectDelegate.h"
#include "qlx/http/LoginManager.h"
#include "qlx/io/IOBufferFilter.h"
#include "qlx/net/IOSocketTCP.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/serializer/BaseSerializer.h"

namespace {

// Objects are written through this buffer and flushed at the end of each,
// so a small object costs one write on the socket.
constexpr uint32_t kWriteBufferSize = 17000;

BaseString* newClientNotification()
{
    return BaseString::constantString("NEW_CLIENT_CONNECTED_NOTIFICATION");
}

}  // namespace

// Takes a reference of its own to the socket, so the caller still releases the one it made. The
// device name starts empty rather than null, which lets answerLogin ask isEmpty without a check.
DistantObjectsCenter::DistantObjectsCenter(IOSocketTCP* socket, uint16_t port)
    : BaseThread(true),
      socket_(retain(socket)),
      filter_(new IOBufferFilter(socket, 0, kWriteBufferSize)),
      serializer_(new BaseSerializer(filter_, nullptr)),
      port_(port),
      deviceName_(new BaseString(""))
{
}

DistantObjectsCenter::~DistantObjectsCenter()
{
    // Comes before the releases: it ends the thread and the handshakes while the socket, filter
    // and serializer they use still exist.
    close();
    delegate_.clear();
    release(acceptedCenters_);
    release(serializer_);
    release(filter_);
    release(socket_);
    release(peerDeviceName_);
    release(deviceName_);
}

const char* DistantObjectsCenter::className() const
{
    return "DistantObjectsCenter";
}

// ---- creation ------------------------------------------------------------------

DistantObjectsCenter* DistantObjectsCenter::createServer(uint16_t port, BaseString* serviceName,
                                                         BaseString* serviceType, const char* host)
{
    auto* socket = new IOSocketTCP();
    socket->setAddress(host, port);
    auto* center = new (0) DistantObjectsCenter(socket, port);
    if (serviceName && serviceType) {
        auto* txtEntries = new (0) BaseDictionary();
        txtEntries->setCStringForCStringKey("1", "txtvers");
        txtEntries->setCStringForCStringKey("1", "qtotal");
        txtEntries->setCStringForCStringKey("30", "priority");
        auto* options = new (0) BaseDictionary();
        options->setObjectForCStringKey(txtEntries, "SOCKET_TXT_RECORD_ENTRIES");
        // The options get a copy, so a later change to the caller's string does not alter the
        // published name.
        BaseString* name = serviceName->copy(0);
        options->setObjectForCStringKey(name, "MDNS_SERVICE_NAME");
        release(name);
        options->setObjectForCStringKey(serviceType, "MDNS_SERVICE_TYPE");
        socket->setOptions(options, 0);
    }
    // Observing starts before listening; the other way round, a client arriving in between would
    // go unnoticed.
    NotificationCenter::defaultCenter()->addObserver(center, newClientNotification());
    // A port that cannot be bound leaves a centre that never hears of a client.
    (void)socket->listen();
    release(socket);
    return center;
}

DistantObjectsCenter* DistantObjectsCenter::createClient(const char* host, uint16_t port)
{
    auto* socket = new IOSocketTCP();
    DistantObjectsCenter* center = nullptr;
    if (socket->connectTo(host, port))
        center = new (0) DistantObjectsCenter(socket, port);
    release(socket);
    return center;
}

// ---- settings ------------------------------------------------------------------

void DistantObjectsCenter::setDeviceName(BaseString* name)
{
    // Copied before the lock is taken, which then covers only the swap. Endpoints past their login
    // keep the name they were given.
    BaseString* copy = name ? name->copy(0) : new BaseString("");
    std::lock_guard<std::mutex> guard(serverLock_);
    release(deviceName_);
    deviceName_ = copy;
}

void DistantObjectsCenter::setHandshakeTimeLimit(int32_t seconds)
{
    // A limit of 0 or -5 becomes 1. An endpoint takes the limit when it is made, so a change
    // affects only clients that arrive later.
    handshakeTimeLimit_ = std::max<int32_t>(1, seconds);
}

void DistantObjectsCenter::setDelegate(DistantObjectDelegate* delegate)
{
    delegate_.set(delegate);
    // An accepted endpoint's thread already runs when didConnect gives it a delegate; isStarted
    // keeps it from being started again.
    if (delegate && !isStarted() && !isDisconnected())
        start();
}

bool DistantObjectsCenter::isDisconnected() const
{
    return !socket_ || !socket_->isConnected();
}

uint16_t DistantObjectsCenter::port() const
{
    // When port 0 was asked, port_ stays 0 and only the listening socket knows the real number, so
    // such a server reports 0 once it no longer listens.
    return socket_->isListening() ? socket_->localPort() : port_;
}

uint32_t DistantObjectsCenter::acceptedCenterCount() const
{
    std::lock_guard<std::mutex> guard(serverLock_);
    return acceptedCenters_ ? acceptedCenters_->count() : 0;
}

// ---- sending -------------------------------------------------------------------

void DistantObjectsCenter::sendObject(BaseObject* object)
{
    // Covers the progress calls as well as the write, so that the progress always belongs to the
    // object being written.
    std::lock_guard<std::mutex> guard(sendLock_);
    serializer_->resetProgress(object);
    // A broken stream is seen, and the center disconnected, by its reader.
    (void)serializer_->writeObject(object);
    serializer_->resetProgress(nullptr);
}

// ---- closing -------------------------------------------------------------------

void DistantObjectsCenter::close()
{
    // Once this returns, the accept thread makes no new endpoint here.
    NotificationCenter::defaultCenter()->removeObserver(this, newClientNotification());
    // A socket closed on the way out: a failed close leaves nothing to recover.
    (void)socket_->close();
    BaseArray* accepted = nullptr;
    {
        std::unique_lock<std::mutex> lock(serverLock_);
        // Set before the wait, during which the lock is free: from now on handleRequest makes no
        // endpoint and admit adds none to the kept ones.
        closing_ = true;
        // A handshake in progress fails once its socket is closed.
        for (DistantObjectsCenter* endpoint : handshaking_)
            (void)endpoint->socket_->close();
        // Endpoints in their handshake use this server through a bare pointer, so it must not go
        // away before the last has left. Waiting gives up the lock, which
        // endpointDidLeaveHandshake needs to take them off the list.
        handshakesChanged_.wait(lock, [this] { return handshaking_.empty(); });
        std::swap(accepted, acceptedCenters_);
    }
    if (accepted) {
        for (BaseArray::ConstIterator it(accepted); it; it.next())
            static_cast<DistantObjectsCenter*>(it.object())->close();
        release(accepted);
    }
    // With the socket closed a pending read ends, so receiveLoop can return and the thread finish.
    stop();
}

void DistantObjectsCenter::willStop()
{
    (void)socket_->close();
}

// ---- the server side -----------------------------------------------------------

BaseObject* DistantObjectsCenter::handleRequest(BaseString*, BaseObject*, BaseObject* info)
{
    // Every listening socket posts under the same name; info tells whether the client is one of
    // this server's.
    if (info != socket_)
        return nullptr;
    std::lock_guard<std::mutex> guard(serverLock_);
    // The new client is the last in the socket's list: with a count of 3 it is index 2.
    const uint32_t count = socket_->clientCount();
    auto* client = count ? dynamic_cast<IOSocketTCP*>(socket_->clientAtIndex(count - 1)) : nullptr;
    if (!client || closing_)
        return nullptr;
    // The endpoint retains the client socket before removeClient takes it out of the list, so the
    // connection stays open.
    auto* endpoint = new DistantObjectsCenter(client, port_);
    socket_->removeClient(client);
    // All that the endpoint's thread reads is set before start. The lock is held throughout, so
    // after a failed start the endpoint is still last and pop_back removes the right one.
    endpoint->server_ = this;
    endpoint->handshakeTimeLimit_ = handshakeTimeLimit_;
    handshaking_.push_back(endpoint);
    // From here on the endpoint's thread holds it; the login runs there, so a
    // silent client holds up nobody else.
    if (!endpoint->start())
        handshaking_.pop_back();
    release(endpoint);
    return nullptr;
}

void DistantObjectsCenter::endpointDidLeaveHandshake(DistantObjectsCenter* endpoint)
{
    std::lock_guard<std::mutex> guard(serverLock_);
    handshaking_.erase(std::remove(handshaking_.begin(), handshaking_.end(), endpoint), handshaking_.end());
    handshakesChanged_.notify_all();
}

bool DistantObjectsCenter::admit(DistantObjectsCenter* server)
{
    // Stays false when the server has no delegate, so such a server refuses on credentials or
    // version alone.
    bool refused = false;
    server->delegate_.with([&](DistantObjectDelegate* delegate) { refused = !delegate->acceptConnection(this); });
    {
        // Taken before the login is answered, because the reply carries the name; the server's
        // lock is needed as setDeviceName may be replacing it.
        std::lock_guard<std::mutex> guard(server->serverLock_);
        setRetained(deviceName_, server->deviceName_);
    }
    if (!answerLogin(refused))
        return false;
    // A server whose delegate went away meanwhile keeps the endpoint itself.
    const bool handedOver = server->delegate_.with([&](DistantObjectDelegate* delegate) {
        serializer_->setReceiveFolder(server->serializer_->receiveFolder());
        delegate->didConnect(this);
    });
    if (handedOver)
        return true;
    std::lock_guard<std::mutex> guard(server->serverLock_);
    // Either closing_ is seen here, or the endpoint is added while still in handshaking_, and
    // close then finds it in the list when its wait ends.
    if (server->closing_)
        return false;
    if (!server->acceptedCenters_)
        server->acceptedCenters_ = new BaseArray(0);
    server->acceptedCenters_->addObject(this);
    return true;
}

bool DistantObjectsCenter::answerLogin(bool refused)
{
    // Read even after the delegate refused, so that the client gets code 4 as an answer. Silence
    // past the limit, or anything but a dictionary, gets no reply.
    auto* request = dynamic_cast<BaseDictionary*>(readHandshakeObject());
    if (!request)
        return false;
    int code = kLoginRefusedByDelegate;
    if (!refused) {
        // A missing version counts as 0. A version of "2" gives code 5 without the credentials
        // being looked at.
        BaseObject* version = request->objectForCStringKey("Protocol_Version");
        if (version && intFromObject(version, 0) != 0) {
            code = kLoginBadProtocolVersion;
        } else {
            // The manager normally exists already, made with its own flags.
            code = LoginManager::sharedManager(LoginManager::kCheckUserName | LoginManager::kCheckPassword)
                       ->checkCredentials(request->stringForCStringKey("User-Agent", nullptr),
                                          request->stringForCStringKey("Username", nullptr),
                                          request->stringForCStringKey("Password", nullptr));
        }
    }
    auto* reply = new (0) BaseDictionary();
    reply->setIntForCStringKey(code, "Result", 1);
    if (code == kLoginAccepted && !deviceName_->isEmpty())
        reply->setObjectForCStringKey(deviceName_, "Connected device_name");
    sendObject(reply);
    return code == kLoginAccepted;
}

BaseObject* DistantObjectsCenter::readHandshakeObject()
{
    auto* reader = new (0) DistantHandshakeReader(socket_, handshakeTimeLimit_);
    auto* serializer = new (0) BaseSerializer(reader, nullptr);
    return serializer->readObject();
}

// ---- the client side -----------------------------------------------------------

int DistantObjectsCenter::login(BaseString* identity, BaseString* user, BaseString* password)
{
    BaseAutoreleasePool pool;
    auto* request = new (0) BaseDictionary();
    if (identity)
        request->setObjectForCStringKey(identity, "User-Agent");
    if (user)
        request->setObjectForCStringKey(user, "Username");
    if (password)
        request->setObjectForCStringKey(password, "Password");
    sendObject(request);
    auto* reply = dynamic_cast<BaseDictionary*>(readHandshakeObject());
    if (!reply)
        return kLoginNoReply;
    // Retained because the pool frees the reply on return; a reply without a name leaves null
    // here.
    setRetained(peerDeviceName_, reply->stringForCStringKey("Connected device_name", nullptr));
    BaseObject* result = reply->objectForCStringKey("Result");
    return result ? intFromObject(result, kLoginNoReply) : kLoginNoReply;
}

// ---- the endpoint's thread -----------------------------------------------------

void DistantObjectsCenter::run()
{
    if (DistantObjectsCenter* server = server_) {
        const bool admitted = admit(server);
        // Cleared first: once endpointDidLeaveHandshake has run, the server may be destroyed and
        // must not be touched again.
        server_ = nullptr;
        server->endpointDidLeaveHandshake(this);
        if (!admitted) {
            (void)socket_->close();
            return;
        }
    }
    receiveLoop();
}

void DistantObjectsCenter::receiveLoop()
{
    while (isRunning() && !isDisconnected()) {
        // One pool per turn, so that a long connection does not pile up the objects it has read.
        BaseAutoreleasePool pool;
        BaseObject* object = serializer_->readObject();
        if (!object)
            break;
        // Without a delegate the object is read and dropped, which keeps the stream moving.
        delegate_.with([&](DistantObjectDelegate* delegate) { delegate->didReceiveObject(object, this); });
    }
    delegate_.with([&](DistantObjectDelegate* delegate) { delegate->centerDidClose(this); });
}
