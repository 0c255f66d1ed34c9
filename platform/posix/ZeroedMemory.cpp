/*
 * Gets zeroed blocks from calloc or, from 131072 bytes up, from mmap, and remembers which, because
 * each kind must be given back its own way.
 */
#include "platform/posix/ZeroedMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

ZeroedMemory::ZeroedMemory(std::size_t size)
{
    if (size == 0)
        return;
    if (size < kMappedFrom) {
        data_ = static_cast<uint8_t*>(std::calloc(size, 1));
    } else {
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
        mapped_ = data_ != nullptr;
    }
    // A failed allocation reports size 0, so size never promises bytes that are not there.
    size_ = data_ ? size : 0;
}

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false))
{
}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept
{
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void ZeroedMemory::reset()
{
    // munmap needs the size, so the fields are cleared afterwards. An empty owner reaches free
    // with null, which does nothing.
    if (mapped_)
        ::munmap(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}
