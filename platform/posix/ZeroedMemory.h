// ZeroedMemory, the owner of one block of bytes that start as zeros. A
// large block is mapped from the system, whose pages read as zeros and cost
// nothing until written: a picture's memory that is never drawn or read is
// then neither cleared nor faulted in. (A freed heap block of that size stays
// with the heap, so the next one would be cleared in full, and a heap that
// shrinks and grows again faults every page in anew.) Small blocks come from
// the heap. Move-only.
#pragma once

#include <cstddef>
#include <cstdint>

class ZeroedMemory {
public:
    // Blocks of at least this many bytes are mapped.
    static constexpr std::size_t kMappedFrom = 128 * 1024;

    ZeroedMemory() = default;
    // Empty (null data) when the memory cannot be had.
    explicit ZeroedMemory(std::size_t size);
    ~ZeroedMemory() { reset(); }

    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;
    ZeroedMemory(ZeroedMemory&& other) noexcept;
    ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;

    uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Gives the block back; the owner is then empty.
    void reset();

private:
    uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};
