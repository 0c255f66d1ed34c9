// DistantObjectsCenter, one end of a distant-object connection (base objects
// exchanged over TCP in the binary object format), or in its server form the
// listener that makes one endpoint per accepted client.
//
// A connection begins with a login: the client sends {"User-Agent",
// "Username", "Password", "Protocol_Version"} (each only when given), the
// server answers {"Result": code, "Connected device_name": its name}. Codes:
// 0 accepted, 1-3 refused by the login manager (user, password, identity),
// 4 refused by the server's delegate, 5 a protocol version other than 0,
// 6 no usable reply (client side).
//
// Threads: a server's accept thread only makes the endpoint and starts its
// thread; the endpoint's own thread runs the login, within the handshake time
// limit, then hands the endpoint to the delegate (didConnect) or keeps it in
// the server's list, and then reads objects until the connection ends,
// handing each to its delegate (didReceiveObject, then centerDidClose once).
// A client endpoint's thread starts when it is given a delegate. The thread
// holds its centre; `close` (or the destruction of a server, which closes
// the endpoints it still handshakes or keeps) ends it. `sendObject` may be
// called from any thread: whole objects never interleave.
//
// The delegate is not retained: its owner clears it (setDelegate(nullptr))
// or closes the centre before the delegate goes away. Calls to the delegate
// and setDelegate exclude each other: setDelegate waits for a call to the
// previous delegate in progress on another thread, so once it returns the
// old delegate is never called again. A call may change its own centre's
// delegate.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "qlx/core/BaseObject.h"
#include "qlx/notification/DelegateSlot.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseDictionary;
class BaseSerializer;
class BaseString;
class DistantObjectDelegate;
class IOBufferFilter;
class IOSocketTCP;

class DistantObjectsCenter : public BaseObject, public BaseThread {
public:
    static constexpr int kLoginAccepted = 0;
    static constexpr int kLoginRefusedByDelegate = 4;
    static constexpr int kLoginBadProtocolVersion = 5;
    static constexpr int kLoginNoReply = 6;
    // Seconds a login exchange may take, on either side.
    static constexpr int32_t kDefaultHandshakeTimeLimit = 10;

    // A server listening on the port (0: one the system chooses) of the host
    // (null: every address), published over DNS-SD when both a name and a
    // type are given. When the port cannot be bound the centre is returned
    // all the same and no client ever arrives. Pool-owned.
    static DistantObjectsCenter* createServer(uint16_t port, BaseString* serviceName, BaseString* serviceType,
                                              const char* host = nullptr);
    // An endpoint connected to the server, or null. Pool-owned.
    static DistantObjectsCenter* createClient(const char* host, uint16_t port);

    ~DistantObjectsCenter() override;

    // Client side: sends the login request and reads the reply; the result
    // code (0 to 6). Each argument may be null.
    int login(BaseString* identity, BaseString* user, BaseString* password);
    // The name the server reported at login, or null.
    BaseString* peerDeviceName() const { return peerDeviceName_; }
    // The name a server reports to its clients (copied to each endpoint).
    void setDeviceName(BaseString* name);
    // The time limit of the login exchange, in seconds (at least 1); a
    // server passes its own to its endpoints.
    void setHandshakeTimeLimit(int32_t seconds);
    // Writes one object to the peer; a failure shows as a closed connection.
    void sendObject(BaseObject* object);
    // Stores the delegate (not retained), once a call to the previous one in
    // progress on another thread has returned; with a delegate on a connected
    // endpoint whose thread is not running, starts the thread.
    void setDelegate(DistantObjectDelegate* delegate);
    // Takes no lock; the centre itself calls the delegate only through its slot.
    DistantObjectDelegate* delegate() const { return delegate_.get(); }
    // Stops observing new clients, closes the socket and the endpoints a
    // server still handshakes or keeps, and stops the thread (waiting for it,
    // except on that very thread).
    void close();
    bool isDisconnected() const;
    // The port a server listens on (the one chosen when 0 was asked).
    uint16_t port() const;
    // The serializer of the connection (its receive folder is where files
    // sent as objects land; a server's is copied to its endpoints).
    BaseSerializer* serializer() const { return serializer_; }
    // The number of endpoints a server without delegate keeps.
    uint32_t acceptedCenterCount() const;

    const char* className() const override;
    // "NEW_CLIENT_CONNECTED_NOTIFICATION" of the listening socket.
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;

protected:
    void run() override;
    void willStop() override;

private:
    DistantObjectsCenter(IOSocketTCP* socket, uint16_t port);

    // Endpoint side of a new client, on its own thread: the login, then the
    // delegate or the server's list. False when the endpoint is to close.
    bool admit(DistantObjectsCenter* server);
    // Server side of the login on this endpoint; true when accepted.
    [[nodiscard]] bool answerLogin(bool refused);
    // One object read within the handshake time limit, or null.
    BaseObject* readHandshakeObject();
    void receiveLoop();
    // Server: the endpoint has left the handshake.
    void endpointDidLeaveHandshake(DistantObjectsCenter* endpoint);

    IOSocketTCP* socket_;
    IOBufferFilter* filter_;
    BaseSerializer* serializer_;
    const uint16_t port_;
    DelegateSlot<DistantObjectDelegate> delegate_;
    BaseString* peerDeviceName_ = nullptr;
    BaseString* deviceName_;
    int32_t handshakeTimeLimit_ = kDefaultHandshakeTimeLimit;
    std::mutex sendLock_;
    // Endpoint: the server it handshakes for, until the handshake is done.
    DistantObjectsCenter* server_ = nullptr;

    // Server: endpoints still in their handshake (their threads hold them)
    // and endpoints kept without delegate; guarded by serverLock_.
    mutable std::mutex serverLock_;
    std::condition_variable handshakesChanged_;
    std::vector<DistantObjectsCenter*> handshaking_;
    BaseArray* acceptedCenters_ = nullptr;
    bool closing_ = false;
};
