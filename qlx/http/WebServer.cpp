/*
 * Accepts connections and hands each to a responder with a thread of its own. start() registers an
 * observer and listens; the listening socket announces a client by notification, and
 * didReceiveNotification() turns it into a responder through newResponse(). Responders enter and
 * leave responses_ under responsesLock_, which lets stop() close their connections and wait for
 * them. Besides this the code finds the local address for url(), computes digest responses and
 * fills in the service announcement.
 */
#include "qlx/http/WebServer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/http/HTTPResponseWeb.h"
#include "qlx/net/IOSocketTCP.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/thread/BaseThread.h"

namespace {

BaseString* newClientNotification()
{
    return BaseString::constantString("NEW_CLIENT_CONNECTED_NOTIFICATION");
}

BaseString* randomSecret()
{
    uint8_t bytes[16];
    arc4random_buf(bytes, sizeof bytes);
    auto* secret = new BaseString(32u);
    // Two digits a byte, zero padded, so 10 becomes "0a" and the text always has 32 characters.
    for (uint8_t byte : bytes)
        secret->appendFormat("%02x", byte);
    return secret;
}

BaseString* md5Text(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    BaseString* text = BaseString::stringWithFormatV(format, arguments);
    va_end(arguments);
    return BaseMD5::md5OfString(text);
}

}  // namespace

WebServer::WebServer()
    : maximumBodyLength_(HTTPTransactionAbstract::kDefaultMaximumBodyLength), nonceSecret_(randomSecret())
{
}

WebServer::~WebServer()
{
    // Must come first: it takes back the observer, so no notification reaches a server whose
    // members are being released.
    stop();
    release(rootPath_);
    release(serviceName_);
    release(nonceSecret_);
}

const char* WebServer::className() const
{
    return "WebServer";
}

void WebServer::setRootPathAndPort(BaseString* rootPath, uint16_t port)
{
    setRetained(rootPath_, rootPath);
    port_ = port;
}

void WebServer::setServiceName(BaseString* name)
{
    setRetained(serviceName_, name);
}

void WebServer::setHost(const char* host)
{
    // Null means all local IPv4 addresses.
    host_ = host ? host : "0.0.0.0";
}

void WebServer::setConnectionTimeLimit(int32_t seconds)
{
    connectionTimeLimit_ = std::max(1, seconds);
}

uint16_t WebServer::port() const
{
    // While listening, the socket knows the real port, which matters when port_ is 0 and the
    // system picks a free one.
    return socket_ ? socket_->localPort() : port_;
}

// ---- listening -----------------------------------------------------------------

bool WebServer::start()
{
    if (socket_)
        return false;
    // Registered before listen(), so that the first client is not announced to nobody.
    NotificationCenter::defaultCenter()->addObserver(this, newClientNotification());
    auto* socket = new IOSocketTCP();
    socket->setAddress(host_.c_str(), port_);
    if (serviceName_) {
        auto* txtEntries = new (0) BaseDictionary();
        auto* options = new (0) BaseDictionary();
        options->setObjectForCStringKey(txtEntries, "SOCKET_TXT_RECORD_ENTRIES");
        BaseString* name = serviceName_->copy(0);
        options->setObjectForCStringKey(name, "MDNS_SERVICE_NAME");
        release(name);
        fillServiceOptions(options, txtEntries);
        socket->setOptions(options, 0);
    }
    // Set before listening: the accept thread compares its notifications
    // with it.
    socket_ = socket;
    if (!socket->listen()) {
        // The observer goes first, so that no notification is still reading socket_ when it is
        // cleared and the socket released.
        NotificationCenter::defaultCenter()->removeObserver(this, newClientNotification());
        socket_ = nullptr;
        (void)socket->close();
        release(socket);
        return false;
    }
    return true;
}

void WebServer::stop()
{
    // Once this returns, no accept thread is inside didReceiveNotification.
    NotificationCenter::defaultCenter()->removeObserver(this, newClientNotification());
    if (socket_) {
        (void)socket_->close();
        socket_->unpublishService();
        release(socket_);
        socket_ = nullptr;
    }
    // A responder of this very thread (a handler that stops its server)
    // is not waited for.
    BaseThread* current = BaseThread::currentThread();
    std::unique_lock<std::mutex> lock(responsesLock_);
    for (HTTPResponseAbstract* response : responses_) {
        if (static_cast<BaseThread*>(response) != current)
            (void)response->connection()->close();
    }
    // The wait gives up the lock, so responseDidEnd() can take entries out. It is over when the
    // list is empty or holds only the calling responder, and at the latest after kStopWaitSeconds.
    responsesChanged_.wait_for(lock, std::chrono::seconds(kStopWaitSeconds), [&] {
        return std::all_of(responses_.begin(), responses_.end(),
                           [&](HTTPResponseAbstract* response) { return static_cast<BaseThread*>(response) == current; });
    });
}

BaseObject* WebServer::handleRequest(BaseString* name, BaseObject* object, BaseObject* info)
{
    didReceiveNotification(name, object, info);
    return nullptr;
}

void WebServer::didReceiveNotification(BaseString*, BaseObject*, BaseObject* info)
{
    IOSocketTCP* listener = socket_;
    // Other servers in the process may observe the same notification name; info tells whose socket
    // accepted the client.
    if (!listener || info != listener)
        return;
    const uint32_t count = listener->clientCount();
    // The newest client is the last one: with three waiting, index 2 is taken. With none, count -
    // 1 is never evaluated.
    IODriverAbstract* client = count ? listener->clientAtIndex(count - 1) : nullptr;
    if (!client)
        return;
    HTTPResponseAbstract* response = newResponse(client);
    // Only after newResponse() has been given the client, which until then the listener's list
    // holds.
    listener->removeClient(client);
    if (response) {
        // The thread holds the responder from here on.
        response->start();
        release(response);
    }
}

HTTPResponseAbstract* WebServer::newResponse(IODriverAbstract* client)
{
    return new HTTPResponseWeb(this, client);
}

void WebServer::responseDidStart(HTTPResponseAbstract* response)
{
    std::lock_guard<std::mutex> guard(responsesLock_);
    // A bare pointer, without a reference: a responder has to report its end before it goes, as
    // stop() uses the entries under this lock.
    responses_.push_back(response);
}

void WebServer::responseDidEnd(HTTPResponseAbstract* response)
{
    std::lock_guard<std::mutex> guard(responsesLock_);
    responses_.erase(std::remove(responses_.begin(), responses_.end(), response), responses_.end());
    responsesChanged_.notify_all();
}

// ---- addresses and announcements ---------------------------------------------------

bool WebServer::interfaceAddress(const std::vector<std::string>& prefixes, char* buffer, std::size_t length)
{
    if (!buffer || length == 0)
        return false;
    // Set first, so the buffer holds a text even when the search fails.
    std::snprintf(buffer, length, "%s", "-error-");
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
            continue;
        const std::string name(entry->ifa_name);
        // Compares only the start of the name: "en0" fits the prefix "en", "lo0" does not, and an
        // empty list of prefixes fits nothing.
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }))
            continue;
        char text[INET_ADDRSTRLEN];
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
            // The loop goes on after a match, so with several fitting interfaces the last one
            // listed stays in the buffer.
            std::snprintf(buffer, length, "%s", text);
            found = true;
        }
    }
    freeifaddrs(interfaces);
    return found;
}

bool WebServer::wifiAddress(char* buffer, std::size_t length)
{
    // "en" as the device names its Wi-Fi interface; "wl" as Linux does.
    return interfaceAddress({"en", "wl"}, buffer, length);
}

BaseString* WebServer::url() const
{
    char address[64];
    if (!wifiAddress(address, sizeof address))
        return BaseString::fromLiteral("No Wi-Fi connection");
    return BaseString::stringWithFormat("http://%s:%hu", address, port());
}

BaseString* WebServer::digestResponse(const BaseString* user, const BaseString* password, const BaseString* realm,
                                      const BaseString* uri, const BaseString* method, const BaseString* nonce,
                                      const BaseString* cnonce, const BaseString* nc, const BaseString* qop)
{
    // The realm goes between user and password here, unlike in the parameter list.
    BaseString* ha1 = md5Text("%S:%S:%S", user, realm, password);
    BaseString* ha2 = md5Text("%S:%S", method, uri);
    // With qop the request counter and the client's nonce enter the hash; without it nc and cnonce
    // are ignored and may be null.
    if (qop)
        return md5Text("%S:%S:%S:%S:%S:%S", ha1, nonce, nc, cnonce, qop, ha2);
    return md5Text("%S:%S:%S", ha1, nonce, ha2);
}

void WebServer::fillServiceOptions(BaseDictionary* options, BaseDictionary* txtEntries)
{
    // Either dictionary may be null and is then passed over.
    if (options)
        options->setCStringForCStringKey("http", "MDNS_SERVICE_TYPE");
    if (txtEntries) {
        txtEntries->setCStringForCStringKey("1", "txtvers");
        txtEntries->setCStringForCStringKey("1", "qtotal");
        txtEntries->setCStringForCStringKey("30", "priority");
    }
}
