// DistantObjectDelegate, what a distant-object centre tells its owner: each
// object read from the peer, new connections of a server, the life of the
// transactions multiplexed over a connection, and the end of a connection.
// Every operation has a default. Calls come from the endpoints' own threads,
// several at once when several clients are connected.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class DistantObjectTransaction;
class DistantObjectsCenter;

class DistantObjectDelegate : public BaseObject {
public:
    // An object read from the peer. Default: nothing.
    virtual void didReceiveObject(BaseObject* object, DistantObjectsCenter* center);
    // Whether a server takes a new client (asked before the login is checked;
    // a refusal is answered with code 4). Default: true.
    virtual bool acceptConnection(DistantObjectsCenter* center);
    // A client logged in on a server: the delegate keeps the centre and gives
    // it a delegate of its own. Default: nothing.
    virtual void didConnect(DistantObjectsCenter* center);
    virtual void transactionDidStart(DistantObjectTransaction* transaction);
    virtual void transactionDidEnd(DistantObjectTransaction* transaction);
    virtual void transactionDidFail(DistantObjectTransaction* transaction, BaseString* error);
    // The connection ended (once per endpoint). Default: nothing.
    virtual void centerDidClose(DistantObjectsCenter* center);
    // A hook through which an owner answers command dictionaries outside
    // transactions. Default: nothing.
    virtual void replyToCommand(BaseObject* value, BaseString* key, int32_t commandId, DistantObjectsCenter* center);
};
