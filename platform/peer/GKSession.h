#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/peer/GKSessionDelegate.h"
#include "platform/peer/PeerTransport.h"

enum GKSessionMode : int {
    GKSessionModeServer = 0,  // announces itself and takes connection requests
    GKSessionModeClient = 1,  // looks for servers of its session and connects
};

// A peer-to-peer session between devices: sessions with the same session id
// find each other (a client sees the servers), one asks another to connect,
// the other accepts or denies, and connected peers exchange data reliably.
// Carried by a PeerTransport (TCP on 127.0.0.1, announced in the machine's
// DNS-SD registry). Every call and every delegate call is on the main thread;
// connection attempts time out by the main run loop's clock.
class GKSession : public NSObject {
public:
    static constexpr char kErrorDomain[] = "GKSessionErrorDomain";
    enum ErrorCode : long {
        kErrorTimedOut = 1,
        kErrorConnectionFailed = 2,
        kErrorNotConnected = 3,
        kErrorCannotStart = 4,
    };

    // An empty display name takes the machine's host name.
    GKSession(std::string sessionID, std::string displayName, GKSessionMode mode);
    ~GKSession() override;

    const std::string& sessionID() const noexcept { return identity_.sessionID; }
    // This session's own peer identifier, new for each session.
    const std::string& peerID() const noexcept { return identity_.peerID; }
    const std::string& displayName() const noexcept { return identity_.displayName; }
    GKSessionMode sessionMode() const noexcept { return mode_; }

    // A server is announced, a client looks for servers, only while available.
    bool isAvailable() const noexcept { return available_; }
    void setAvailable(bool available);

    GKSessionDelegate* delegate() const noexcept { return delegate_; }
    // Not retained.
    void setDelegate(GKSessionDelegate* delegate) noexcept { delegate_ = delegate; }
    void setDataReceiveHandler(GKSessionDataReceiver* receiver) noexcept { receiver_ = receiver; }

    // The peer must be a server this session sees; the attempt fails after
    // `timeout` seconds without an answer.
    void connectToPeer(const std::string& peerID, double timeout);
    void cancelConnectToPeer(const std::string& peerID);
    // False (with an error) when that peer has no request waiting.
    bool acceptConnectionFromPeer(const std::string& peerID, Ref<NSError>* error);
    void denyConnectionFromPeer(const std::string& peerID);
    void disconnectFromAllPeers();
    // Reliable, in order. False (with an error) when one of the peers is not connected.
    bool sendData(const NSData* data, const std::vector<std::string>& peers, Ref<NSError>* error);
    // The empty text for a peer never seen.
    std::string displayNameForPeer(const std::string& peerID) const;

private:
    struct Mailbox {
        std::atomic<GKSession*> owner;
    };

    void handle(const PeerTransport::Event& event);
    void connectionFailed(std::string peerID, long code, const char* message);
    void endAttempt(const std::string& peerID);

    const PeerTransport::Identity identity_;
    const GKSessionMode mode_;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<PeerTransport> transport_;
    bool started_ = false;
    bool available_ = false;
    GKSessionDelegate* delegate_ = nullptr;
    GKSessionDataReceiver* receiver_ = nullptr;
    std::map<std::string, std::string> displayNames_;
    std::map<std::string, Ref<NSTimer>> attempts_;
    std::set<std::string> requests_;
    std::set<std::string> connected_;
};
