#include "app/sensors/SensorsBridgeServer.h"

#include "app/sensors/SensorsManager.h"
#include "platform/diagnostics/Diagnostics.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";

}  // namespace

SensorsBridgeServer::SensorsBridgeServer(SensorsManager* manager)
    : manager_(manager), session_(makeRef<SessionManager>(GKSessionModeServer))
{
    session_->setPeersDelegate(this);
}

SensorsBridgeServer::~SensorsBridgeServer()
{
    destroy();
}

void SensorsBridgeServer::setup()
{
    session_->setPeersDelegate(this);
    session_->setupSession();
}

void SensorsBridgeServer::destroy()
{
    stopBridgeTimer();
    session_->setPeersDelegate(nullptr);
    session_->setBridgeDelegate(nullptr);
    session_->destroySession();
}

std::string SensorsBridgeServer::getCurrentServerPeerID() const
{
    return session_->getCurrentServerPeerID();
}

void SensorsBridgeServer::updateBridge()
{
    const std::string text = manager_->sensorsToJSON();
    session_->sendPacket(NSData::dataWithBytes(text.data(), text.size()).get(), SessionManager::kStatePacket);
}

void SensorsBridgeServer::peerListDidChange(SessionManager* session)
{
    std::string peers;
    for (const std::string& peer : session->peerList())
        peers += (peers.empty() ? "" : ", ") + peer;
    Diagnostics::report(Diagnostics::Level::info, kLogArea, "Peers list (" + peers + ")");
    if (session->isReadyToStart())
        startBridgeTimer(kPeerListInterval);
    else
        stopBridgeTimer();
}

void SensorsBridgeServer::didReceiveInvitation(SessionManager* session, const std::string&)
{
    if (bridgeTimer_)
        return;
    session->didAcceptInvitation();
    session->setBridgeDelegate(this);
}

void SensorsBridgeServer::invitationDidFail(SessionManager*, const std::string&)
{
    stopBridgeTimer();
}

void SensorsBridgeServer::session_didConnectAsInitiator(SessionManager* session, bool)
{
    if (session->isReadyToStart())
        startBridgeTimer(kInitiatorInterval);
}

void SensorsBridgeServer::session_didReceivePacket_ofType(SessionManager*, NSData*, uint32_t)
{
    Diagnostics::report(Diagnostics::Level::info, kLogArea,
                        "Sensor manager : bridge : we are not supposed to receive packets ...");
}

void SensorsBridgeServer::willDisconnect(SessionManager*)
{
    stopBridgeTimer();
}

void SensorsBridgeServer::startBridgeTimer(double interval)
{
    if (bridgeTimer_)
        return;
    bridgeTimer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [this](NSTimer*) { updateBridge(); });
}

void SensorsBridgeServer::stopBridgeTimer()
{
    if (!bridgeTimer_)
        return;
    bridgeTimer_->invalidate();
    bridgeTimer_.reset();
}
