#include "platform/peer/GKSession.h"

#include <unistd.h>

#include <climits>
#include <random>

#include "platform/foundation/NSRunLoop.h"

namespace {

std::string newPeerID()
{
    std::random_device random;
    std::uniform_int_distribution<uint32_t> digits(1, UINT32_MAX);
    return std::to_string(digits(random));
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && name[0] ? std::string(name) : std::string("localhost");
}

}  // namespace

GKSession::GKSession(std::string sessionID, std::string displayName, GKSessionMode mode)
    : identity_ {std::move(sessionID), newPeerID(), displayName.empty() ? hostName() : std::move(displayName),
                 mode == GKSessionModeServer},
      mode_(mode),
      mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->owner = this;
    std::shared_ptr<Mailbox> mailbox = mailbox_;
    transport_ = std::make_unique<PeerTransport>(identity_, [mailbox](PeerTransport::Event event) {
        NSRunLoop::performOnMainThread(
            [mailbox, event = std::move(event)] {
                if (GKSession* session = mailbox->owner) {
                    Ref<GKSession> keep(session);  // a delegate may let it go meanwhile
                    session->handle(event);
                }
            },
            false);
    });
    started_ = transport_->start();
}

GKSession::~GKSession()
{
    mailbox_->owner = nullptr;
    for (auto& [peer, timer] : attempts_)
        timer->invalidate();
    transport_.reset();
}

void GKSession::setAvailable(bool available)
{
    if (!started_) {
        if (available) {
            Ref<GKSession> self(this);
            NSRunLoop::mainRunLoop()->performBlock([self] {
                if (self->delegate_)
                    self->delegate_->session_didFailWithError(
                        self.get(), NSError::errorWithDomain(kErrorDomain, kErrorCannotStart,
                                                             "The session's sockets could not be opened")
                                        .get());
            });
        }
        return;
    }
    available_ = available;
    transport_->setAvailable(available);
}

void GKSession::connectToPeer(const std::string& peerID, double timeout)
{
    endAttempt(peerID);
    transport_->connect(peerID);
    attempts_[peerID] = NSTimer::scheduledTimerWithTimeInterval(timeout, false, [this, peerID](NSTimer*) {
        transport_->disconnect(peerID);
        connectionFailed(peerID, kErrorTimedOut, "The connection attempt timed out");
    });
}

void GKSession::cancelConnectToPeer(const std::string& peerID)
{
    if (!attempts_.count(peerID))
        return;
    endAttempt(peerID);
    transport_->disconnect(peerID);
}

bool GKSession::acceptConnectionFromPeer(const std::string& peerID, Ref<NSError>* error)
{
    if (!requests_.erase(peerID)) {
        NSError::report(error, NSError::errorWithDomain(kErrorDomain, kErrorNotConnected, "No request from that peer"));
        return false;
    }
    transport_->accept(peerID);
    return true;
}

void GKSession::denyConnectionFromPeer(const std::string& peerID)
{
    if (requests_.erase(peerID))
        transport_->deny(peerID);
}

void GKSession::disconnectFromAllPeers()
{
    for (auto& [peer, timer] : attempts_)
        timer->invalidate();
    attempts_.clear();
    requests_.clear();
    connected_.clear();
    transport_->disconnectAll();
}

bool GKSession::sendData(const NSData* data, const std::vector<std::string>& peers, Ref<NSError>* error)
{
    for (const std::string& peer : peers)
        if (!connected_.count(peer)) {
            NSError::report(error, NSError::errorWithDomain(kErrorDomain, kErrorNotConnected, "Peer not connected"));
            return false;
        }
    const auto* bytes = static_cast<const uint8_t*>(data->bytes());
    for (const std::string& peer : peers)
        transport_->send(peer, std::vector<uint8_t>(bytes, bytes + data->length()));
    return true;
}

std::string GKSession::displayNameForPeer(const std::string& peerID) const
{
    if (peerID == identity_.peerID)
        return identity_.displayName;
    auto found = displayNames_.find(peerID);
    return found == displayNames_.end() ? std::string() : found->second;
}

void GKSession::handle(const PeerTransport::Event& event)
{
    using Event = PeerTransport::Event;
    if (!event.displayName.empty())
        displayNames_[event.peerID] = event.displayName;
    switch (event.kind) {
    case Event::peerAvailable:
    case Event::peerUnavailable:
        if (!available_)
            return;
        if (delegate_)
            delegate_->session_peer_didChangeState(
                this, event.peerID, event.kind == Event::peerAvailable ? GKPeerStateAvailable : GKPeerStateUnavailable);
        return;
    case Event::connectionRequest:
        requests_.insert(event.peerID);
        if (delegate_)
            delegate_->session_didReceiveConnectionRequestFromPeer(this, event.peerID);
        return;
    case Event::connected:
        // An attempt given up meanwhile stays given up.
        if (mode_ == GKSessionModeClient && !attempts_.count(event.peerID)) {
            transport_->disconnect(event.peerID);
            return;
        }
        endAttempt(event.peerID);
        connected_.insert(event.peerID);
        if (delegate_)
            delegate_->session_peer_didChangeState(this, event.peerID, GKPeerStateConnected);
        return;
    case Event::connectionFailed:
        requests_.erase(event.peerID);
        if (mode_ == GKSessionModeClient && !attempts_.count(event.peerID))
            return;
        connectionFailed(event.peerID, kErrorConnectionFailed, "The peer refused or could not be reached");
        return;
    case Event::disconnected:
        if (!connected_.erase(event.peerID))
            return;
        if (delegate_)
            delegate_->session_peer_didChangeState(this, event.peerID, GKPeerStateDisconnected);
        return;
    case Event::data:
        if (connected_.count(event.peerID) && receiver_) {
            Ref<NSData> data = NSData::dataWithBytes(event.bytes.data(), event.bytes.size());
            receiver_->receiveData_fromPeer_inSession(data.get(), event.peerID, this);
        }
        return;
    }
}

void GKSession::connectionFailed(std::string peerID, long code, const char* message)
{
    endAttempt(peerID);
    if (delegate_)
        delegate_->session_connectionWithPeerFailed_withError(
            this, peerID, NSError::errorWithDomain(kErrorDomain, code, message).get());
}

void GKSession::endAttempt(const std::string& peerID)
{
    auto found = attempts_.find(peerID);
    if (found == attempts_.end())
        return;
    found->second->invalidate();
    attempts_.erase(found);
}
