#pragma once

#include <mutex>
#include <set>
#include <string>

#include "app/sensors/InputAdapterAbstract.h"
#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/SessionManager.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIAlertViewDelegate.h"

// The receiving side of the sensors bridge: a client-mode peer session that
// looks for a device serving its state, connects to it and publishes what it
// sends. A device is taken only once the user has paired with it: the first
// time one is listed the user is asked, and the one accepted is remembered
// (by its display name, under "sensorsBridgePeer"); others are never
// connected to and their packets never reach the manager. The extra settings
// row shows the paired device and whether it is the source now. Session
// calls on the main thread; updateManager on the sensors thread.
class InputAdapterSensorsBridge : public InputAdapterAbstract,
                                  private SessionManagerPeersDelegate,
                                  private SessionManagerBridgeDelegate,
                                  private UIAlertViewDelegate {
public:
    static constexpr char kPairedPeerKey[] = "sensorsBridgePeer";
    // After the server is lost, the list is tried again this much later.
    static constexpr double kRetryDelay = 2.0;

    static const InputAdapterClass& adapterClassObject();
    static Ref<InputAdapterSensorsBridge> sharedAdapter();

    InputAdapterSensorsBridge();
    ~InputAdapterSensorsBridge() override;

    SessionManager* session() const noexcept { return manager_.get(); }
    // The display name of the device paired with; empty when none.
    static std::string pairedPeer();
    // The device whose state is published now; empty when not connected.
    std::string activePeer() const;

    [[nodiscard]] bool updateManager(SensorsManager* manager) override;

    int settingsCount() const override { return 1; }
    UITableViewCell* settingCellAtIndex(int index) const override;

    Ref<NSData> lastPacket() const;

private:
    bool _startAdapter() override;
    bool _stopAdapter() override;

    void peerListDidChange(SessionManager* session) override;
    void didReceiveInvitation(SessionManager* session, const std::string& peerName) override;
    void invitationDidFail(SessionManager* session, const std::string& peerName) override;
    void session_didConnectAsInitiator(SessionManager* session, bool initiator) override;
    void session_didReceivePacket_ofType(SessionManager* session, NSData* payload, uint32_t type) override;
    void willDisconnect(SessionManager* session) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

    void askToPair(const std::string& peerName);
    void refreshSourceCell() const;

    const Ref<SessionManager> manager_;
    Ref<NSTimer> retryTimer_;
    // Main thread: the alert asking to pair, and the names the user declined
    // since the source was switched on.
    Ref<UIAlertView> pairingAlert_;
    std::string askedPeer_;
    std::set<std::string> declined_;
    Ref<UITableViewCell> sourceCell_;
    // Under `lock`.
    Ref<NSData> lastPacket_;
};
