// WebServer, the embedded HTTP server: it listens on a TCP port, can
// announce itself over DNS-SD with the service type "http", and hands every
// accepted connection to a responder with a thread of its own (newResponse;
// HTTPResponseWeb serves the files under the root folder).
//
// Each responder is bounded by the server's connection time limit: a
// request's start line and headers must arrive within it (so an idle
// keep-alive connection or a silent client is closed after it), and every
// wait for data or for room lasts at most that long; a request body must
// also keep up the minimum body rate over each stretch of that length (408
// when it falls behind), so that one trickling in holds no thread for
// ever. The accept thread only creates and starts responders, so no client
// can hold it up.
//
// `stop` ends listening, withdraws the announcement, closes the connections
// being served and waits (boundedly) for their responders to end. One owner
// starts and stops a server; responders retain it, so it lives as long as
// they do.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qlx/core/BaseObject.h"

class BaseDictionary;
class BaseString;
class HTTPResponseAbstract;
class IODriverAbstract;
class IOSocketTCP;

class WebServer : public BaseObject {
public:
    static constexpr int32_t kDefaultConnectionTimeLimit = 30;
    // Bytes per second: a phone on a poor network still uploads faster.
    static constexpr int64_t kDefaultMinimumBodyRate = 512;
    // Seconds a digest nonce stays fresh.
    static constexpr int32_t kDefaultNonceLifetime = 300;
    // How long `stop` waits for the responders of closed connections.
    static constexpr int32_t kStopWaitSeconds = 10;

    WebServer();
    // `stop`, then the root path and the service name are released.
    ~WebServer() override;

    // The folder that request paths are resolved against, and the port (0:
    // one the system chooses when listening starts). Both retained/kept.
    void setRootPathAndPort(BaseString* rootPath, uint16_t port);
    BaseString* rootPath() const { return rootPath_; }
    // The DNS-SD instance name; null (the default) announces nothing.
    void setServiceName(BaseString* name);
    // The address listened on: "0.0.0.0" (every interface) unless set.
    void setHost(const char* host);

    // Listens. False when already started or the port cannot be bound.
    [[nodiscard]] bool start();
    // See the file comment; nothing when stopped.
    void stop();
    bool isStarted() const { return socket_ != nullptr; }
    // The port listened on while started (the one the system chose for 0),
    // else the one set.
    uint16_t port() const;
    // "http://<Wi-Fi address>:<port>", or "No Wi-Fi connection"; pool-owned.
    BaseString* url() const;

    // Requests must pass the digest check (off after construction).
    bool authenticationEnabled() const { return authenticationEnabled_; }
    void setAuthenticationEnabled(bool enabled) { authenticationEnabled_ = enabled; }

    // Seconds: see the file comment. At least 1.
    int32_t connectionTimeLimit() const { return connectionTimeLimit_; }
    void setConnectionTimeLimit(int32_t seconds);
    // The longest request body accepted (413 beyond it).
    int64_t maximumBodyLength() const { return maximumBodyLength_; }
    void setMaximumBodyLength(int64_t length) { maximumBodyLength_ = length; }
    // Bytes per second a request body must average over each stretch of
    // the connection time limit; 0 sets no minimum.
    int64_t minimumBodyRate() const { return minimumBodyRate_; }
    void setMinimumBodyRate(int64_t bytesPerSecond) { minimumBodyRate_ = bytesPerSecond; }
    // Seconds after which a digest nonce is stale and the client is asked
    // to authenticate again with a new one.
    int32_t nonceLifetime() const { return nonceLifetime_; }
    void setNonceLifetime(int32_t seconds) { nonceLifetime_ = seconds; }
    // The random word of this server that makes its nonces its own.
    BaseString* nonceSecret() const { return nonceSecret_; }

    // The IPv4 address of the Wi-Fi interface as dotted text ("-error-" and
    // false when there is none): the last interface whose name begins with
    // "en" or "wl" that carries one.
    [[nodiscard]] static bool wifiAddress(char* buffer, std::size_t length);
    // The same for the interfaces whose names begin with one of the prefixes.
    [[nodiscard]] static bool interfaceAddress(const std::vector<std::string>& prefixes, char* buffer,
                                               std::size_t length);
    // RFC 2617 with MD5, in lower-case hexadecimal: MD5 of HA1 ":" nonce ":"
    // [nc ":" cnonce ":" qop ":"] HA2, the bracket only with a qop, where
    // HA1 = MD5(user ":" realm ":" password) and HA2 = MD5(method ":" uri).
    // Pool-owned.
    static BaseString* digestResponse(const BaseString* user, const BaseString* password, const BaseString* realm,
                                      const BaseString* uri, const BaseString* method, const BaseString* nonce,
                                      const BaseString* cnonce, const BaseString* nc, const BaseString* qop);
    // "MDNS_SERVICE_TYPE" = "http" into the options; "txtvers" = "1",
    // "qtotal" = "1", "priority" = "30" into the TXT entries.
    static void fillServiceOptions(BaseDictionary* options, BaseDictionary* txtEntries);

    // The responder for one accepted connection, owned by the caller: an
    // HTTPResponseWeb here.
    virtual HTTPResponseAbstract* newResponse(IODriverAbstract* client);
    // Notifications arrive here: didReceiveNotification.
    using BaseObject::handleRequest;
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;
    // On the accept thread, for this server's listening socket: takes its
    // newest client, creates the responder and starts its thread.
    void didReceiveNotification(BaseString* name, BaseObject* object, BaseObject* info);

    // Called by each responder as it is made and as it ends.
    void responseDidStart(HTTPResponseAbstract* response);
    void responseDidEnd(HTTPResponseAbstract* response);

    const char* className() const override;

private:
    BaseString* rootPath_ = nullptr;
    // Settings that responders read on their own threads may change while the
    // server runs.
    std::atomic<bool> authenticationEnabled_ {false};
    IOSocketTCP* socket_ = nullptr;
    uint16_t port_ = 0;
    BaseString* serviceName_ = nullptr;

    std::string host_ = "0.0.0.0";
    std::atomic<int32_t> connectionTimeLimit_ {kDefaultConnectionTimeLimit};
    std::atomic<int64_t> maximumBodyLength_;
    std::atomic<int64_t> minimumBodyRate_ {kDefaultMinimumBodyRate};
    std::atomic<int32_t> nonceLifetime_ {kDefaultNonceLifetime};
    BaseString* nonceSecret_;

    // The live responders, not retained (each removes itself as it ends).
    std::mutex responsesLock_;
    std::condition_variable responsesChanged_;
    std::vector<HTTPResponseAbstract*> responses_;
};
