/*
 * Keeps one connected peer and answers its requests through the handler slot. didConnect takes the
 * first connection and closes later ones; didReceiveObject passes each request dictionary to the
 * handler and replies when a source is named. The connection pointer is shared between threads
 * under connectionLock_, and whoever swaps it out under the lock closes and releases it.
 */
#include "qlx/remote/BaseServiceServer.h"


#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/remote/Message.h"

BaseServiceServer::BaseServiceServer() : handler_(this) {}

BaseServiceServer::~BaseServiceServer()
{
    // The connection goes first, so that its thread makes no more requests by the time the handler
    // is released.
    closeConnection();
    setHandler(nullptr);
}

void BaseServiceServer::closeConnection()
{
    DistantObjectsCenter* connection = nullptr;
    {
        std::lock_guard<std::mutex> guard(connectionLock_);
        // Taking the pointer out under the lock leaves exactly one caller to release it. The close
        // comes after the lock is dropped, because it waits for a thread that may itself need the
        // lock in centerDidClose.
        std::swap(connection, connection_);
    }
    if (connection) {
        connection->setDelegate(nullptr);
        connection->close();
        release(connection);
    }
}

void BaseServiceServer::setHandler(BaseObject* handler)
{
    // The server does not retain itself as handler, since that cycle would keep it alive forever.
    // The new handler is retained before the old one is released, so setting the same handler
    // twice is harmless.
    if (handler && handler != this)
        retain(handler);
    BaseObject* previous = handler_.set(handler ? handler : this);
    if (previous != this)
        release(previous);
}

bool BaseServiceServer::hasConnection()
{
    std::lock_guard<std::mutex> guard(connectionLock_);
    return connection_ != nullptr;
}

void BaseServiceServer::didReceiveObject(BaseObject* object, DistantObjectsCenter* center)
{
    auto* request = dynamic_cast<BaseDictionary*>(object);
    if (!request)
        return;
    // Null when "method" is missing or not a string; the handler is still called.
    auto* method = dynamic_cast<BaseString*>(request->objectForCStringKey("method"));
    BaseObject* result = nullptr;
    try {
        handler_.with([&](BaseObject* handler) {
            result = handler->handleRequest(method, request->objectForCStringKey("args"), center);
        });
    } catch (BaseException* exception) {
        // A refused call (invalid arguments, a failed call) is answered
        // with null: an exception must not end the connection's thread.
        release(exception->handleCaught());
        result = nullptr;
    }
    BaseObject* source = request->objectForCStringKey("source");
    if (!source)
        return;
    auto answer = adoptRef(new Message());
    answer->setObject(source);
    answer->setResult(result ? result : BaseNull::null());
    center->sendObject(answer.get());
}

bool BaseServiceServer::acceptConnection(DistantObjectsCenter*)
{
    // Every peer is let through here; the limit of one is applied in didConnect.
    return true;
}

void BaseServiceServer::didConnect(DistantObjectsCenter* center)
{
    {
        std::lock_guard<std::mutex> guard(connectionLock_);
        if (!connection_) {
            connection_ = retain(center);
            center->setDelegate(this);
            return;
        }
    }
    // Runs outside the guard, as centerDidClose locks the same non-recursive mutex.
    center->close();
    Diagnostics::report(Diagnostics::Level::info, "qlx.remote",
                        "DistantObjectDelegateCocoa : user is already connected, can handle only 1 connection at a "
                        "time, bailing");
}

void BaseServiceServer::centerDidClose(DistantObjectsCenter* center)
{
    DistantObjectsCenter* connection = nullptr;
    {
        std::lock_guard<std::mutex> guard(connectionLock_);
        // Only the held connection: a refused second peer changes nothing.
        if (connection_ != center)
            return;
        std::swap(connection, connection_);
    }
    connection->setDelegate(nullptr);
    connection->close();
    release(connection);
}
