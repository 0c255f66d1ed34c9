#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Cuts a TCP byte stream into what an input adapter parses. A stream starts
// binary: frames end with the boundary byte (the boundary stays in the frame;
// a lone boundary, the opening flag of a frame, is dropped). A frame that
// reaches kBinaryLimit bytes shows the stream to be text: the bytes read so
// far and those up to the next terminator are dropped, and from then on each
// message ends with the terminator (which stays in the message). The choice
// of text is never undone; reset() only forgets a half-read frame or message.
class SocketStreamSplitter {
public:
    static constexpr std::size_t kBinaryLimit = 64;
    // A text message longer than this is dropped whole, so a peer that never
    // sends the terminator cannot make the buffer grow without bound.
    static constexpr std::size_t kTextLimit = 16384;

    using FrameHandler = std::function<void(const std::string& bytes)>;

    SocketStreamSplitter(uint8_t boundary, std::string terminator);

    // Feeds bytes; each complete frame goes to onFrame, each complete text
    // message to onMessage, in stream order.
    void feed(const char* bytes, std::size_t length, const FrameHandler& onFrame, const FrameHandler& onMessage);
    void reset() { buffer_.clear(); }

    bool protocolIsTextual() const noexcept { return mode_ != Mode::binary; }
    void setTerminator(std::string terminator) { terminator_ = std::move(terminator); }
    const std::string& terminator() const noexcept { return terminator_; }
    std::size_t droppedBytes() const noexcept { return dropped_; }

private:
    enum class Mode { binary, skippingToTerminator, text };
    bool endsWithTerminator() const;

    const char boundary_;
    std::string terminator_;
    Mode mode_ = Mode::binary;
    std::string buffer_;
    std::size_t dropped_ = 0;
};
