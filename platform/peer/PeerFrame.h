// PeerFrame, one message between two peer sessions on the wire: a 4-byte
// big-endian length of what follows, one byte of kind, then the body. A
// connection's bytes are cut into frames by PeerFrameReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PeerFrame {
    enum Kind : uint8_t {
        // The connecting side: session id, peer id and display name, each
        // ended by a line feed.
        hello = 1,
        accept = 2,
        deny = 3,
        data = 4,
    };
    // A frame longer than this ends the connection: a reader never holds
    // more than one such frame.
    static constexpr std::size_t kMaxBodyLength = 1 << 20;

    Kind kind = data;
    std::vector<uint8_t> body;

    std::vector<uint8_t> encode() const;

    // The hello body and its fields back; null when it is not three
    // line-ended fields.
    struct Hello {
        std::string sessionID, peerID, displayName;
    };
    static PeerFrame makeHello(const Hello& hello);
    std::optional<Hello> readHello() const;
};

// Collects a connection's bytes and hands out whole frames.
class PeerFrameReader {
public:
    void append(const uint8_t* bytes, std::size_t count);
    // The next whole frame; null when more bytes are needed. Once the stream
    // is malformed (an unknown kind, an empty or oversized frame) failed()
    // turns true and no frame comes any more.
    std::optional<PeerFrame> next();
    bool failed() const noexcept { return failed_; }

private:
    std::vector<uint8_t> pending_;
    std::size_t start_ = 0;
    bool failed_ = false;
};
