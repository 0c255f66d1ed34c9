#include "app/sensors/SessionManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";

void log(const std::string& message)
{
    Diagnostics::report(Diagnostics::Level::info, kLogArea, message);
}

std::string pointerText(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

}  // namespace

SessionManager::SessionManager(GKSessionMode sessionMode, std::string displayName)
    : sessionMode_(sessionMode),
      displayName_(displayName.empty() ? UIDevice::currentDevice()->name()->text() : std::move(displayName))
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    const std::pair<const char*, void (SessionManager::*)()> observed[] = {
        {kDownloadStartedNotification, &SessionManager::disableSession},
        {kDownloadFinishedNotification, &SessionManager::enableSessionLater},
        {UIApplicationWillTerminateNotification, &SessionManager::willTerminate},
        {UIApplicationWillResignActiveNotification, &SessionManager::willResign},
        {UIApplicationDidBecomeActiveNotification, &SessionManager::willResume},
    };
    // Plain copies: clang does not capture structured bindings.
    for (const auto& entry : observed) {
        void (SessionManager::*action)() = entry.second;
        center->addObserver(
            this, [this, action](NSNotification*) { (this->*action)(); },
            NSString::stringWithUTF8String(entry.first).get(), nullptr);
    }
}

SessionManager::~SessionManager()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (enableTimer_)
        enableTimer_->invalidate();
    if (myGKSession_)
        destroySession();
}

void SessionManager::setupSession()
{
    wanted_ = true;
    openSession();
}

void SessionManager::destroySession()
{
    wanted_ = false;
    closeSession();
}

void SessionManager::openSession()
{
    if (myGKSession_)
        return;
    sessionState_ = idle;
    myGKSession_ = makeRef<GKSession>(kSessionID, displayName_, sessionMode_);
    myGKSession_->setDelegate(this);
    myGKSession_->setDataReceiveHandler(this);
    log(std::string(sessionMode_ == GKSessionModeClient ? "Started bridge client with id "
                                                        : "Started bridge server with id ") +
        getCurrentServerPeerID() + " (" + pointerText(this) + ")");
    myGKSession_->setAvailable(true);
    tellPeerListDidChange();
}

void SessionManager::closeSession()
{
    disconnectCurrentCall();
    if (myGKSession_) {
        myGKSession_->setAvailable(false);
        myGKSession_->setDelegate(nullptr);
        myGKSession_->setDataReceiveHandler(nullptr);
        myGKSession_.reset();
    }
    peerList_.clear();
}

void SessionManager::connect(const std::string& peerID)
{
    if (!myGKSession_)
        return;
    log("Bridge client (" + pointerText(this) + "), connecting to " + peerID);
    isServer_ = false;
    myGKSession_->connectToPeer(peerID, kConnectTimeout);
    currentConfPeerID_ = peerID;
    sessionState_ = connecting;
}

void SessionManager::didAcceptInvitation()
{
    if (myGKSession_ && !currentConfPeerID_.empty() && myGKSession_->acceptConnectionFromPeer(currentConfPeerID_, nullptr))
        isServer_ = true;
}

void SessionManager::didDeclineInvitation()
{
    if (sessionState_ != idle) {
        if (myGKSession_)
            myGKSession_->denyConnectionFromPeer(currentConfPeerID_);
        currentConfPeerID_.clear();
        sessionState_ = idle;
    }
    isServer_ = false;
    if (SessionManagerBridgeDelegate* delegate = std::exchange(bridgeDelegate_, nullptr))
        delegate->willDisconnect(this);
}

bool SessionManager::comparePeerID(const std::string& peerID) const
{
    return myGKSession_ && peerID == myGKSession_->peerID();
}

void SessionManager::bridgeDidStart()
{
    if (bridgeDelegate_)
        bridgeDelegate_->session_didConnectAsInitiator(this, !comparePeerID(currentConfPeerID_));
}

std::vector<uint8_t> SessionManager::packet(const NSData* payload, uint32_t type)
{
    const std::size_t length = payload ? payload->length() : 0;
    std::vector<uint8_t> bytes(4 + length);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(type >> (8 * (3 - i)));
    if (length)
        std::memcpy(bytes.data() + 4, payload->bytes(), length);
    return bytes;
}

bool SessionManager::readPacket(const NSData* packet, uint32_t& type, Ref<NSData>& payload)
{
    if (!packet || packet->length() < 4)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(packet->bytes());
    type = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    payload = NSData::dataWithBytes(bytes + 4, packet->length() - 4);
    return true;
}

void SessionManager::sendPacket(const NSData* payload, uint32_t type)
{
    if (!myGKSession_ || currentConfPeerID_.empty())
        return;
    const std::vector<uint8_t> bytes = packet(payload, type);
    (void)myGKSession_->sendData(NSData::dataWithBytes(bytes.data(), bytes.size()).get(), {currentConfPeerID_},
                                 nullptr);
}

void SessionManager::disconnectCurrentCall()
{
    if (bridgeDelegate_)
        bridgeDelegate_->willDisconnect(this);
    if (sessionState_ == idle)
        return;
    if (myGKSession_) {
        if (sessionState_ == connecting)
            myGKSession_->cancelConnectToPeer(currentConfPeerID_);
        myGKSession_->disconnectFromAllPeers();
        myGKSession_->setAvailable(true);
    }
    sessionState_ = idle;
    currentConfPeerID_.clear();
    bridgeDelegate_ = nullptr;
}

std::string SessionManager::getCurrentServerPeerID() const
{
    return myGKSession_ && sessionMode_ == GKSessionModeServer ? myGKSession_->peerID() : std::string();
}

std::string SessionManager::displayNameForPeer(const std::string& peerID) const
{
    return myGKSession_ ? myGKSession_->displayNameForPeer(peerID) : std::string();
}

void SessionManager::enableSessionLater()
{
    if (enableTimer_)
        enableTimer_->invalidate();
    enableTimer_ = NSTimer::timerWithTimeInterval(kEnableDelay, false, [this](NSTimer*) {
        enableTimer_.reset();
        enableSession();
    });
    NSRunLoop::mainRunLoop()->addTimer(enableTimer_);
}

void SessionManager::enableSession()
{
    isDownloading_ = false;
    // Only a session its owner set up comes back.
    if (wanted_)
        openSession();
}

void SessionManager::disableSession()
{
    if (enableTimer_) {
        enableTimer_->invalidate();
        enableTimer_.reset();
    }
    isDownloading_ = true;
    closeSession();
}

void SessionManager::willTerminate()
{
    closeSession();
}

void SessionManager::willResign()
{
    if (!Units::sharedUnits().boolForKey(SettingKeys::kRunInBackgroundKey))
        closeSession();
}

void SessionManager::willResume()
{
    if (!isDownloading_ && wanted_)
        openSession();
}

void SessionManager::tellPeerListDidChange()
{
    if (peersDelegate_)
        peersDelegate_->peerListDidChange(this);
}

void SessionManager::removePeer(const std::string& peerID)
{
    std::erase(peerList_, peerID);
}

// Session events.

void SessionManager::session_didReceiveConnectionRequestFromPeer(GKSession* session, const std::string& peerID)
{
    if (sessionState_ != idle) {
        session->denyConnectionFromPeer(peerID);
        return;
    }
    currentConfPeerID_ = peerID;
    sessionState_ = connecting;
    isServer_ = true;
    if (peersDelegate_)
        peersDelegate_->didReceiveInvitation(this, session->displayNameForPeer(peerID));
}

void SessionManager::session_connectionWithPeerFailed_withError(GKSession* session, const std::string& peerID, NSError*)
{
    if (sessionState_ == idle)
        return;
    if (peersDelegate_)
        peersDelegate_->invitationDidFail(this, session->displayNameForPeer(peerID));
    currentConfPeerID_.clear();
    session->setAvailable(true);
    sessionState_ = idle;
}

void SessionManager::session_didFailWithError(GKSession*, NSError*)
{
    disconnectCurrentCall();
}

void SessionManager::session_peer_didChangeState(GKSession* session, const std::string& peerID,
                                                 GKPeerConnectionState state)
{
    switch (state) {
    case GKPeerStateAvailable:
        if (std::find(peerList_.begin(), peerList_.end(), peerID) == peerList_.end())
            peerList_.push_back(peerID);
        tellPeerListDidChange();
        return;
    case GKPeerStateUnavailable:
        removePeer(peerID);
        tellPeerListDidChange();
        return;
    case GKPeerStateConnected:
        currentConfPeerID_ = peerID;
        session->setAvailable(false);
        sessionState_ = connected;
        tellPeerListDidChange();
        if (bridgeDelegate_)
            bridgeDelegate_->session_didConnectAsInitiator(this, !comparePeerID(peerID));
        return;
    case GKPeerStateDisconnected:
        disconnectCurrentCall();
        removePeer(peerID);
        tellPeerListDidChange();
        return;
    }
}

void SessionManager::receiveData_fromPeer_inSession(NSData* data, const std::string& peerID, GKSession*)
{
    // Only the peer of the present connection is heard.
    if (peerID != currentConfPeerID_ || sessionState_ != connected)
        return;
    uint32_t type = 0;
    Ref<NSData> payload;
    if (readPacket(data, type, payload) && bridgeDelegate_)
        bridgeDelegate_->session_didReceivePacket_ofType(this, payload.get(), type);
}
