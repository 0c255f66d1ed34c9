// PelinSyncHandshakeTransaction ("hdsh"): the peer is admitted only when both
// sides are signed in to the same online-services account. The initiator
// sends {"username"} when it is signed in (else it fails at once, sending
// nothing); the responder answers success without the end flag when its own
// signed-in user has that name, else the failure "Username mismatch" with
// the end flag. A connection serves nothing but handshakes until one has
// succeeded (the responder tells it through `setOnAdmitted`).
#pragma once

#include <functional>

#include "qlx/distant/DistantObjectTransaction.h"

class PelinSyncHandshakeTransaction : public DistantObjectTransaction {
public:
    // The name of the user signed in to the online services (pool-owned),
    // or null when signed out.
    using SignedInUserReader = BaseString* (*)();
    static void setSignedInUserReader(SignedInUserReader reader);

    // `reader` (null: the registered one) tells this side's account; the
    // desktop edition's initiator has its own.
    explicit PelinSyncHandshakeTransaction(SignedInUserReader reader = nullptr);
    ~PelinSyncHandshakeTransaction() override;

    // Called (on the reading thread) when this responder admits the peer.
    void setOnAdmitted(std::function<void()> admitted);

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    const char* className() const override;

private:
    // This side's signed-in user, or null.
    BaseString* signedInUser() const;

    SignedInUserReader reader_;
    std::function<void()> admitted_;
};
