#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/sensors/SessionManagerDelegates.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/peer/GKSession.h"

// The peer session of the sensors bridge, for both sides: a server announces
// itself and takes one connection, a client looks for servers and connects
// to one. It keeps the peers seen, runs one connection at a time, and frames
// typed packets (4 bytes of type, most significant first, then the
// payload). Downloads hold the session down until 20 s after they end;
// leaving the foreground ends it unless the setting "runInBackground" is on.
// Main thread only.
class SessionManager : public NSObject, private GKSessionDelegate, private GKSessionDataReceiver {
public:
    static constexpr char kSessionID[] = "pelindor_sensors-bridge";
    static constexpr char kDownloadStartedNotification[] = "DOWNLOAD_STARTED_NOTIFICATION";
    static constexpr char kDownloadFinishedNotification[] = "DOWNLOAD_FINISHED_NOTIFICATION";
    static constexpr double kConnectTimeout = 10;
    static constexpr double kEnableDelay = 20;
    static constexpr uint32_t kStatePacket = 0;

    enum State { idle = 0, connecting = 1, connected = 2 };

    // Session mode: GKSessionModeServer or GKSessionModeClient. An empty
    // display name is the device's.
    explicit SessionManager(GKSessionMode sessionMode, std::string displayName = {});
    ~SessionManager() override;

    SessionManagerPeersDelegate* peersDelegate() const noexcept { return peersDelegate_; }
    void setPeersDelegate(SessionManagerPeersDelegate* delegate) noexcept { peersDelegate_ = delegate; }
    SessionManagerBridgeDelegate* bridgeDelegate() const noexcept { return bridgeDelegate_; }
    void setBridgeDelegate(SessionManagerBridgeDelegate* delegate) noexcept { bridgeDelegate_ = delegate; }

    void setupSession();
    void destroySession();
    void connect(const std::string& peerID);
    void didAcceptInvitation();
    void didDeclineInvitation();
    bool comparePeerID(const std::string& peerID) const;
    bool isReadyToStart() const noexcept { return sessionState_ == connected; }
    void bridgeDidStart();
    // Reliably to the current peer only; send errors are ignored.
    void sendPacket(const NSData* payload, uint32_t type);
    void disconnectCurrentCall();
    // This device's own peer identifier in server mode; empty in client mode
    // or without a session.
    std::string getCurrentServerPeerID() const;
    std::string displayNameForPeer(const std::string& peerID) const;

    // Downloads and the application's life.
    void enableSessionLater();
    void enableSession();
    void disableSession();
    void willTerminate();
    void willResign();
    void willResume();

    const std::vector<std::string>& peerList() const noexcept { return peerList_; }
    const std::string& currentConfPeerID() const noexcept { return currentConfPeerID_; }
    State sessionState() const noexcept { return sessionState_; }
    GKSessionMode sessionMode() const noexcept { return sessionMode_; }
    bool isServer() const noexcept { return isServer_; }
    bool isDownloading() const noexcept { return isDownloading_; }
    bool hasSession() const noexcept { return static_cast<bool>(myGKSession_); }

    // The packet of a payload: the type, most significant byte first, then the payload.
    static std::vector<uint8_t> packet(const NSData* payload, uint32_t type);
    // A packet's type and payload; false for fewer than 4 bytes.
    static bool readPacket(const NSData* packet, uint32_t& type, Ref<NSData>& payload);

private:
    void openSession();
    void closeSession();
    void session_peer_didChangeState(GKSession*, const std::string& peerID, GKPeerConnectionState state) override;
    void session_didReceiveConnectionRequestFromPeer(GKSession*, const std::string& peerID) override;
    void session_connectionWithPeerFailed_withError(GKSession*, const std::string& peerID, NSError*) override;
    void session_didFailWithError(GKSession*, NSError*) override;
    void receiveData_fromPeer_inSession(NSData* data, const std::string& peerID, GKSession*) override;

    void tellPeerListDidChange();
    void removePeer(const std::string& peerID);

    const GKSessionMode sessionMode_;
    const std::string displayName_;
    Ref<GKSession> myGKSession_;
    std::string currentConfPeerID_;
    std::vector<std::string> peerList_;
    SessionManagerPeersDelegate* peersDelegate_ = nullptr;
    SessionManagerBridgeDelegate* bridgeDelegate_ = nullptr;
    State sessionState_ = idle;
    bool isServer_ = false;
    bool isDownloading_ = false;
    // Set up by its owner (and not destroyed since): downloads and the
    // application's life close the session for a while, never open one.
    bool wanted_ = false;
    Ref<NSTimer> enableTimer_;
};
