#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSData.h"

class SessionManager;

// Told of the peers a bridge session sees and of invitations, on the main thread.
class SessionManagerPeersDelegate {
public:
    virtual ~SessionManagerPeersDelegate() = default;

    virtual void peerListDidChange(SessionManager* session) = 0;
    // Answer with the session's didAcceptInvitation or didDeclineInvitation.
    virtual void didReceiveInvitation(SessionManager* session, const std::string& peerName) = 0;
    virtual void invitationDidFail(SessionManager* session, const std::string& peerName) = 0;
};

// Told of the bridge's connection and of the packets it carries, on the main thread.
class SessionManagerBridgeDelegate {
public:
    virtual ~SessionManagerBridgeDelegate() = default;

    virtual void session_didConnectAsInitiator(SessionManager* session, bool initiator) = 0;
    virtual void session_didReceivePacket_ofType(SessionManager* session, NSData* payload, uint32_t type) = 0;
    virtual void willDisconnect(SessionManager* session) = 0;
};
