#pragma once

#include <string>

#include "app/sensors/SessionManager.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class SensorsManager;

// The sending side of the sensors bridge, run by the sensors manager while
// the setting "enableGPSBridge" is on: a server-mode peer session that takes
// the device that asks, and, once connected, sends it the manager's state
// every 0.2 s (when it connected as initiator) or 0.25 s (when a change of
// the peer list found it ready), whichever started first. Main thread only.
class SensorsBridgeServer : public NSObject, private SessionManagerPeersDelegate, private SessionManagerBridgeDelegate {
public:
    static constexpr double kInitiatorInterval = 0.2;
    static constexpr double kPeerListInterval = 0.25;

    explicit SensorsBridgeServer(SensorsManager* manager);
    ~SensorsBridgeServer() override;

    void setup();
    void destroy();
    // This device's server peer identifier; empty without a session.
    std::string getCurrentServerPeerID() const;
    SessionManager* session() const noexcept { return session_.get(); }
    bool hasBridgeTimer() const noexcept { return static_cast<bool>(bridgeTimer_); }
    // Sends the manager's state to the connected device.
    void updateBridge();

private:
    void peerListDidChange(SessionManager* session) override;
    void didReceiveInvitation(SessionManager* session, const std::string& peerName) override;
    void invitationDidFail(SessionManager* session, const std::string& peerName) override;
    void session_didConnectAsInitiator(SessionManager* session, bool initiator) override;
    void session_didReceivePacket_ofType(SessionManager* session, NSData* payload, uint32_t type) override;
    void willDisconnect(SessionManager* session) override;

    void startBridgeTimer(double interval);
    void stopBridgeTimer();

    SensorsManager* const manager_;
    const Ref<SessionManager> session_;
    Ref<NSTimer> bridgeTimer_;
};
