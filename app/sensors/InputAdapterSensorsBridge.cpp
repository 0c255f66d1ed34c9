#include "app/sensors/InputAdapterSensorsBridge.h"

#include "app/sensors/SensorsManager.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UILabel.h"
#include "qlx/core/BaseDictionary.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";
constexpr long kAcceptButton = 1;

class SensorsBridgeClass : public InputAdapterClass {
public:
    std::string name() const override { return "InputAdapterSensorsBridge"; }
    std::string make() const override { return "Internal"; }
    std::string model() const override { return "Sensors bridge"; }
    std::string description() const override { return "Device to device sensors sharing"; }
    std::string shortID() const override { return "Bridge"; }
    bool defaultOn() const override { return false; }
    Ref<InputAdapterAbstract> sharedAdapter() const override { return InputAdapterSensorsBridge::sharedAdapter(); }
};

}  // namespace

const InputAdapterClass& InputAdapterSensorsBridge::adapterClassObject()
{
    // Never destroyed: the sensors thread may ask it until the process ends.
    static const SensorsBridgeClass* const adapterClass = new SensorsBridgeClass();
    return *adapterClass;
}

Ref<InputAdapterSensorsBridge> InputAdapterSensorsBridge::sharedAdapter()
{
    // Made on the main thread (the layout loads there) and kept for the process.
    static InputAdapterSensorsBridge* const shared = [] {
        auto* adapter = new InputAdapterSensorsBridge();
        adapter->retain();
        return adapter;
    }();
    return shared;
}

InputAdapterSensorsBridge::InputAdapterSensorsBridge()
    : InputAdapterAbstract(adapterClassObject()),
      manager_(makeRef<SessionManager>(GKSessionModeClient)),
      sourceCell_(makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "BridgeSource"))
{
    sourceCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    refreshSourceCell();
}

InputAdapterSensorsBridge::~InputAdapterSensorsBridge()
{
    if (retryTimer_)
        retryTimer_->invalidate();
    manager_->setPeersDelegate(nullptr);
    manager_->setBridgeDelegate(nullptr);
}

std::string InputAdapterSensorsBridge::pairedPeer()
{
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(nsString(kPairedPeerKey).get());
    auto* name = dynamic_cast<NSString*>(stored.get());
    return name ? name->text() : std::string();
}

std::string InputAdapterSensorsBridge::activePeer() const
{
    return status() == kStatusConnected ? manager_->displayNameForPeer(manager_->currentConfPeerID()) : std::string();
}

bool InputAdapterSensorsBridge::_startAdapter()
{
    setStatus(kStatusNotConnected);
    manager_->setPeersDelegate(this);
    manager_->setBridgeDelegate(this);
    manager_->setupSession();
    return InputAdapterAbstract::_startAdapter();
}

bool InputAdapterSensorsBridge::_stopAdapter()
{
    if (retryTimer_) {
        retryTimer_->invalidate();
        retryTimer_.reset();
    }
    manager_->setPeersDelegate(nullptr);
    manager_->setBridgeDelegate(nullptr);
    manager_->destroySession();
    // Switched on again, the source asks again about devices declined meanwhile.
    declined_.clear();
    // A question still open is moot: its answer is not taken.
    pairingAlert_.reset();
    {
        std::lock_guard guard(lock);
        lastPacket_.reset();
    }
    setDirty(true);
    refreshSourceCell();
    return InputAdapterAbstract::_stopAdapter();
}

Ref<NSData> InputAdapterSensorsBridge::lastPacket() const
{
    std::lock_guard guard(const_cast<std::mutex&>(lock));
    return lastPacket_;
}

// Choosing a server.

void InputAdapterSensorsBridge::peerListDidChange(SessionManager* session)
{
    std::string peers;
    for (const std::string& peer : session->peerList())
        peers += (peers.empty() ? "" : ", ") + peer;
    Diagnostics::report(Diagnostics::Level::info, kLogArea, "Peers list (" + peers + ")");
    refreshSourceCell();
    if (status() != kStatusNotConnected)
        return;
    // This device's own bridge server, when it runs one, is never a source.
    const std::string ownServer = manager()->getCurrentServerPeerID();
    const std::string paired = pairedPeer();
    for (const std::string& peer : session->peerList()) {
        if (peer == ownServer)
            continue;
        const std::string name = session->displayNameForPeer(peer);
        if (!paired.empty() && name == paired) {
            setStatus(kStatusConnecting);
            session->setBridgeDelegate(this);
            session->connect(peer);
            return;
        }
    }
    // Nobody paired in sight: ask about the first device not yet declined.
    for (const std::string& peer : session->peerList()) {
        const std::string name = session->displayNameForPeer(peer);
        if (peer != ownServer && name != paired && !declined_.count(name)) {
            askToPair(name);
            return;
        }
    }
}

void InputAdapterSensorsBridge::askToPair(const std::string& peerName)
{
    if (pairingAlert_)
        return;
    askedPeer_ = peerName;
    pairingAlert_ = makeRef<UIAlertView>(
        nsString("Sensors bridge"),
        nsString("\"" + peerName + "\" offers its position and attitude. Use it as this device's source?"),
        static_cast<UIAlertViewDelegate*>(this),
        nsString("Decline"), std::vector<Ref<NSString>> {nsString("Accept")});
    pairingAlert_->show();
}

void InputAdapterSensorsBridge::alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex)
{
    if (alertView != pairingAlert_.get())
        return;
    pairingAlert_.reset();
    if (buttonIndex == kAcceptButton) {
        Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObject(nsString(askedPeer_), nsString(kPairedPeerKey));
        (void)defaults->synchronize();
        declined_.clear();
    } else {
        declined_.insert(askedPeer_);
    }
    peerListDidChange(manager_.get());
}

void InputAdapterSensorsBridge::didReceiveInvitation(SessionManager*, const std::string&)
{
    // A client accepts no invitations.
}

void InputAdapterSensorsBridge::invitationDidFail(SessionManager*, const std::string&)
{
    setStatus(kStatusNotConnected);
    refreshSourceCell();
}

void InputAdapterSensorsBridge::session_didConnectAsInitiator(SessionManager*, bool)
{
    setStatus(kStatusConnected);
    refreshSourceCell();
}

void InputAdapterSensorsBridge::session_didReceivePacket_ofType(SessionManager*, NSData* payload, uint32_t type)
{
    if (type != SessionManager::kStatePacket)
        return;
    {
        std::lock_guard guard(lock);
        lastPacket_ = payload;
    }
    setDirty(true);
}

void InputAdapterSensorsBridge::willDisconnect(SessionManager*)
{
    setStatus(kStatusNotConnected);
    refreshSourceCell();
    if (retryTimer_)
        retryTimer_->invalidate();
    retryTimer_ = NSTimer::scheduledTimerWithTimeInterval(kRetryDelay, false, [this](NSTimer*) {
        retryTimer_.reset();
        peerListDidChange(manager_.get());
    });
}

// Publishing.

bool InputAdapterSensorsBridge::updateManager(SensorsManager* manager)
{
    // The shared adapter feeds the hub it belongs to only.
    SensorsManager* own = assignedManager();
    if ((own && manager != own) || !dirty())
        return false;
    Ref<NSData> packet = lastPacket();
    if (packet) {
        BaseRef<BaseDictionary> values = manager->JSONToSensors(packet->bytes(), packet->length());
        if (values) {
            if (values->objectForCStringKey("as"))
                setPressureValid(true);
            if (values->objectForCStringKey("roll"))
                setAttitudeValid(true);
            if (values->objectForCStringKey("lat"))
                setLocationValid(true);
        }
    }
    setDirty(false);
    return true;
}

// The settings row.

UITableViewCell* InputAdapterSensorsBridge::settingCellAtIndex(int) const
{
    refreshSourceCell();
    return sourceCell_.get();
}

void InputAdapterSensorsBridge::refreshSourceCell() const
{
    const std::string paired = pairedPeer();
    const std::string active = activePeer();
    sourceCell_->textLabel()->setText(nsString(paired.empty() ? "No paired device" : paired));
    sourceCell_->detailTextLabel()->setText(nsString(!active.empty() ? "Paired device, the active source now"
                                                 : paired.empty() ? "Switch on to look for a device to pair with"
                                                                  : "Paired device, not connected"));
}
