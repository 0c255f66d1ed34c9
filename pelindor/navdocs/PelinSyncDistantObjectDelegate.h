// PelinSyncDistantObjectDelegate, the delegate of the desktop-synchronisation
// server, a file vault whose transactions are the application's: each
// logged-in client gets a PelinSyncConnection, which has the vault create
// the transactions the client opens (after its handshake). With the
// several-clients flag clear a client is accepted only while no other is
// connected. Connections whose client has left are let go at the next
// connection or count.
#pragma once

#include <mutex>
#include <vector>

#include "pelindor/navdocs/FileVault.h"

class PelinSyncConnection;

class PelinSyncDistantObjectDelegate : public FileVault {
public:
    explicit PelinSyncDistantObjectDelegate(bool severalClients);
    ~PelinSyncDistantObjectDelegate() override;
    const char* className() const override;

    size_t connectionCount();
    // Stops serving every client.
    void closeAll();

    bool acceptConnection(DistantObjectsCenter* center) override;
    void didConnect(DistantObjectsCenter* center) override;
    // "fdld", "fuld", "flst", "syn2" and "fnsn" are the application's own;
    // every other code is the plain vault's.
    DistantObjectTransaction* transactionForCode(int32_t code, int32_t transactionId) override;

private:
    // Lets go of the connections whose client has left.
    void dropClosed();
    const bool severalClients_;
    std::mutex lock_;
    std::vector<PelinSyncConnection*> connections_;
};
