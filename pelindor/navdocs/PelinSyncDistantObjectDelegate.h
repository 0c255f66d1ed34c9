// PelinSyncDistantObjectDelegate, the delegate of the desktop-synchronisation
// server: each logged-in client gets a PelinSyncConnection, which creates the
// transactions the client opens (after its handshake). With the
// several-clients flag clear a client is accepted only while no other is
// connected. Connections whose client has left are let go at the next
// connection or count.
#pragma once

#include <mutex>
#include <vector>

#include "qlx/distant/DistantObjectDelegate.h"

class PelinSyncConnection;

class PelinSyncDistantObjectDelegate : public DistantObjectDelegate {
public:
    explicit PelinSyncDistantObjectDelegate(bool severalClients);
    ~PelinSyncDistantObjectDelegate() override;
    const char* className() const override;

    size_t connectionCount();
    // Stops serving every client.
    void closeAll();

    bool acceptConnection(DistantObjectsCenter* center) override;
    void didConnect(DistantObjectsCenter* center) override;

private:
    // Lets go of the connections whose client has left.
    void dropClosed();
    const bool severalClients_;
    std::mutex lock_;
    std::vector<PelinSyncConnection*> connections_;
};
