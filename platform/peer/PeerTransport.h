// PeerTransport, the sockets behind one peer session: a server listens on
// 127.0.0.1 and announces itself in the machine's DNS-SD registry, a client
// browses for servers of its session and connects to them over TCP. It runs
// one thread of its own; the owner's commands are queued to it, and what
// happens is handed to the owner's sink on that thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dnssd/DNSSD.h"
#include "platform/peer/PeerFrame.h"
#include "platform/posix/FileDescriptor.h"

class PeerTransport {
public:
    // The DNS-SD type every peer session is announced under; the session id
    // travels in the TXT record.
    static constexpr char kServiceType[] = "_pelin-peer._tcp";

    struct Identity {
        std::string sessionID, peerID, displayName;
        bool server = false;
    };
    struct Event {
        enum Kind {
            peerAvailable,      // a server of the session appeared (client)
            peerUnavailable,    // it left
            connectionRequest,  // a client asks to connect (server)
            connected,
            connectionFailed,   // refused, lost before acceptance, or never reached
            disconnected,       // an open connection ended
            data,
        };
        Kind kind;
        std::string peerID;
        std::string displayName;
        std::vector<uint8_t> bytes;
    };
    using Sink = std::function<void(Event)>;

    PeerTransport(Identity identity, Sink sink);
    // Closes every connection, withdraws the announcement and joins the thread.
    ~PeerTransport();
    PeerTransport(const PeerTransport&) = delete;
    PeerTransport& operator=(const PeerTransport&) = delete;

    // Opens the listening socket (server) and starts the thread; false when
    // the sockets could not be made.
    [[nodiscard]] bool start();

    // Server: announced or withdrawn. Client: browsing or not.
    void setAvailable(bool available);
    void connect(const std::string& peerID);
    // Drops the connection with that peer (an attempt or an open one)
    // without telling the sink.
    void disconnect(const std::string& peerID);
    void accept(const std::string& peerID);
    void deny(const std::string& peerID);
    // Only over an accepted connection; anything else is dropped.
    void send(const std::string& peerID, std::vector<uint8_t> bytes);
    // Closes every connection without telling the sink.
    void disconnectAll();

private:
    struct Connection {
        enum State { awaitingHello, awaitingAcceptance, requested, open };
        FileDescriptor socket;
        State state = awaitingHello;
        bool connecting = false;  // a client's connect still in progress
        std::string peerID, displayName;
        PeerFrameReader reader;
        std::vector<uint8_t> output;
    };
    struct Server {
        uint16_t port;
        std::string displayName;
    };

    void post(std::function<void()> command);
    void run();
    void runCommands();
    // Thread side of the commands.
    void announce(bool available);
    void browse(bool available);
    void openConnection(const std::string& peerID);
    void acceptClient();
    void readFrom(Connection& connection);
    void writeTo(Connection& connection);
    void handleFrame(Connection& connection, const PeerFrame& frame);
    void queue(Connection& connection, const PeerFrame& frame);
    // Closes it and tells the sink what its end means.
    void lose(Connection& connection);
    void emit(Event::Kind kind, const Connection& connection, std::vector<uint8_t> bytes = {});
    Connection* connectionFor(const std::string& peerID);
    void closeAll();
    void stopDiscovery();

    static void browseReply(DNSSDRef, DNSSDFlags flags, uint32_t, DNSSDError error, const char* name, const char*,
                            const char*, void* context);
    static void resolveReply(DNSSDRef, DNSSDFlags, uint32_t, DNSSDError error, const char*, const char*,
                             uint16_t port, uint16_t txtLength, const unsigned char* txtRecord, void* context);

    const Identity identity_;
    const Sink sink_;

    std::mutex mutex_;
    std::deque<std::function<void()>> commands_;
    bool stopping_ = false;
    FileDescriptor wake_;  // an event descriptor: commands are waiting
    std::thread thread_;

    // The thread's own.
    FileDescriptor listener_;
    uint16_t port_ = 0;
    DNSSDRef registration_ = nullptr;
    DNSSDRef browser_ = nullptr;
    std::map<std::string, Server> servers_;
    std::vector<std::unique_ptr<Connection>> connections_;
    // Filled by resolveReply during a resolution.
    std::optional<Server> resolved_;
};
