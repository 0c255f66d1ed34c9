// BaseServiceServer, the server side of remote method calls over a
// distant-object connection: request dictionaries {"method", "args",
// "source"} from one logged-in peer at a time are answered through a handler
// (the server itself unless another is set); a request with a "source" gets
// the answer {"object": source, "result": result or null} back.
//
// The connection comes only from a distant-object server, whose handshake
// runs the login manager: a peer reaches the handler only once logged in.
#pragma once

#include <mutex>

#include "qlx/distant/DistantObjectDelegate.h"
#include "qlx/notification/DelegateSlot.h"

class BaseServiceServer : public DistantObjectDelegate {
public:
    BaseServiceServer();
    ~BaseServiceServer() override;

    BaseServiceServer(const BaseServiceServer&) = delete;
    BaseServiceServer& operator=(const BaseServiceServer&) = delete;

    // Retained; null makes the server its own handler again. Waits for a
    // request the previous handler is answering on the connection's thread,
    // so once it returns the old handler is never called again.
    void setHandler(BaseObject* handler);
    BaseObject* handler() const { return handler_.get(); }
    // Whether a peer is connected.
    bool hasConnection();
    // Closes the peer's connection and waits for its thread, which calls
    // this server. The owner calls it before letting the server go: a
    // destructor cannot hold off a call that arrives while it runs.
    void closeConnection();

    void didReceiveObject(BaseObject* object, DistantObjectsCenter* center) override;
    bool acceptConnection(DistantObjectsCenter* center) override;
    void didConnect(DistantObjectsCenter* center) override;
    void centerDidClose(DistantObjectsCenter* center) override;

private:
    // Called on the connection's thread.
    DelegateSlot<BaseObject> handler_;
    std::mutex connectionLock_;
    DistantObjectsCenter* connection_ = nullptr;
};
