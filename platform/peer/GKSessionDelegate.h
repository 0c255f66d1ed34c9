#pragma once

#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"

class GKSession;

enum GKPeerConnectionState : int {
    GKPeerStateAvailable = 0,
    GKPeerStateUnavailable = 1,
    GKPeerStateConnected = 2,
    GKPeerStateDisconnected = 3,
};

// What a peer session tells its delegate, always on the main thread.
class GKSessionDelegate {
public:
    virtual ~GKSessionDelegate() = default;

    virtual void session_peer_didChangeState(GKSession*, const std::string& /*peerID*/, GKPeerConnectionState) {}
    // Answer with acceptConnectionFromPeer or denyConnectionFromPeer.
    virtual void session_didReceiveConnectionRequestFromPeer(GKSession*, const std::string& /*peerID*/) {}
    // Refused, timed out, or lost before it was accepted.
    virtual void session_connectionWithPeerFailed_withError(GKSession*, const std::string& /*peerID*/, NSError*) {}
    virtual void session_didFailWithError(GKSession*, NSError*) {}
};

// Takes the data that connected peers send, on the main thread.
class GKSessionDataReceiver {
public:
    virtual ~GKSessionDataReceiver() = default;

    virtual void receiveData_fromPeer_inSession(NSData* data, const std::string& peerID, GKSession* session) = 0;
};
