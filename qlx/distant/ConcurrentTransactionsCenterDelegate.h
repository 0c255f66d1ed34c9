// ConcurrentTransactionsCenterDelegate, what a transactions multiplexer asks
// of its owner: the answering twin of a transaction the peer starts, and the
// life of the transactions and of the connection.
#pragma once

#include <cstdint>

class BaseString;
class DistantObjectTransaction;
class DistantObjectsCenter;

class ConcurrentTransactionsCenterDelegate {
public:
    virtual ~ConcurrentTransactionsCenterDelegate();

    // A new transaction (owned by the caller) for the peer's request of that
    // type and id, or null to drop it.
    virtual DistantObjectTransaction* transactionForCode(int32_t type, int32_t transactionId) = 0;
    virtual void transactionDidStart(DistantObjectTransaction* transaction);
    virtual void transactionDidEnd(DistantObjectTransaction* transaction);
    virtual void transactionDidFail(DistantObjectTransaction* transaction, BaseString* error);
    virtual void centerDidClose(DistantObjectsCenter* center);
};
