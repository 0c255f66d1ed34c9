// What the sensors bridge tests share (header only, not part of the
// library): a recorder of what a bridge session tells its delegates, and a
// bounded wait that runs the main loop meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/sensors/SessionManager.h"
#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/foundation/NSRunLoop.h"

// Runs the main loop (and `step`, when given, before each pass) until the
// condition holds; false when it still does not after the bound.
inline bool awaitOnMainLoop(const std::function<bool()>& condition, const std::function<void()>& step = {},
                            std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    return awaitCondition([&] {
        if (step)
            step();
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
        return condition();
    }, bound);
}

// Writes down what a bridge session tells it; accepts invitations when told to.
class BridgeRecorder : public SessionManagerPeersDelegate, public SessionManagerBridgeDelegate {
public:
    void peerListDidChange(SessionManager* session) override { peerLists.push_back(session->peerList()); }
    void didReceiveInvitation(SessionManager* session, const std::string& peerName) override
    {
        invitations.push_back(peerName);
        if (acceptInvitations) {
            session->didAcceptInvitation();
            session->setBridgeDelegate(this);
        }
    }
    void invitationDidFail(SessionManager*, const std::string& peerName) override { failures.push_back(peerName); }
    void session_didConnectAsInitiator(SessionManager*, bool initiator) override { connections.push_back(initiator); }
    void session_didReceivePacket_ofType(SessionManager*, NSData* payload, uint32_t type) override
    {
        packets.emplace_back(type, std::string(static_cast<const char*>(payload->bytes()), payload->length()));
    }
    void willDisconnect(SessionManager*) override { ++disconnections; }

    bool acceptInvitations = true;
    std::vector<std::vector<std::string>> peerLists;
    std::vector<std::string> invitations, failures;
    std::vector<bool> connections;
    std::vector<std::pair<uint32_t, std::string>> packets;
    int disconnections = 0;
};
