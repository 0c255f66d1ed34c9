// PelinSyncConnection, the synchronisation server's side of one desktop
// client: the multiplexer of its transactions, whose answering twins its
// vault makes. Until a handshake ("hdsh") has succeeded on this connection,
// every other transaction code creates nothing, so the peer's envelopes are
// dropped. The end of each transaction is told to the vault.
#pragma once

#include <atomic>
#include <memory>

#include "qlx/distant/ConcurrentTransactionsCenterDelegate.h"
#include "qlx/core/BaseObject.h"

class ConcurrentTransactionsCenter;
class DistantObjectsCenter;
class FileVault;

class PelinSyncConnection : public BaseObject, public ConcurrentTransactionsCenterDelegate {
public:
    // Starts serving the logged-in client's centre for the vault (not
    // retained: it closes its connections before it goes).
    PelinSyncConnection(DistantObjectsCenter* center, FileVault* vault);
    ~PelinSyncConnection() override;
    const char* className() const override;

    bool isOnCenter(DistantObjectsCenter* center) const;
    bool isAdmitted() const { return admitted_->load(); }
    // The client's connection has ended.
    bool isClosed() const { return closed_.load(); }
    // Stops the multiplexer; nothing is created any more.
    void close();

    DistantObjectTransaction* transactionForCode(int32_t type, int32_t transactionId) override;
    void transactionDidEnd(DistantObjectTransaction* transaction) override;
    void centerDidClose(DistantObjectsCenter* center) override;

private:
    FileVault* const vault_;
    ConcurrentTransactionsCenter* multiplexer_;
    // Shared with the handshake twins, which may outlive the connection.
    std::shared_ptr<std::atomic<bool>> admitted_;
    std::atomic<bool> closed_ {false};
};
