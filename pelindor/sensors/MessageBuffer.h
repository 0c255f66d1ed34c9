#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Cuts a stream of datagram bytes into frames between boundary bytes. Bytes
// that never meet a boundary (a text stream) would pile up: the buffer holds
// at most `capacity` bytes, the oldest going first, and counts what it dropped.
class MessageBuffer {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit MessageBuffer(uint8_t boundary, std::size_t capacity = kDefaultCapacity);

    void append(const void* bytes, std::size_t length);
    // The next complete frame (the bytes between two boundaries, possibly
    // none), or nothing while no complete frame is held.
    std::optional<std::string> nextMessage();

    std::size_t length() const noexcept { return bytes_.size(); }
    std::size_t droppedBytes() const noexcept { return dropped_; }

private:
    const uint8_t boundary_;
    const std::size_t capacity_;
    std::string bytes_;
    std::size_t dropped_ = 0;
};
