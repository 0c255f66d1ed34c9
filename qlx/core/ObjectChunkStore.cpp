#include "qlx/core/ObjectChunkStore.h"

#include <sys/mman.h>

#include <bit>
#include <new>

struct ObjectChunkStore::Chunk {
    Chunk* previous;
    Chunk* next;
    uint32_t freeBlocks;
    // The words before it have no bit set.
    uint32_t firstWord;

    // The bitmap follows the header; bit i set: block i is in the store.
    uint64_t* bits() { return reinterpret_cast<uint64_t*>(this + 1); }
};

namespace {

constexpr uintptr_t kChunkMask = ~static_cast<uintptr_t>(ObjectChunkStore::kChunkBytes - 1);

uint32_t wordsFor(std::size_t blocks)
{
    return static_cast<uint32_t>((blocks + 63) / 64);
}

void* mapBytes(std::size_t bytes)
{
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return memory;
}

// kChunkBytes aligned to their size. The system usually places a mapping
// just below the previous one, so after the first chunk a plain mapping is
// mostly aligned already; else twice the size is mapped and trimmed.
uintptr_t mapAlignedChunk()
{
    constexpr std::size_t size = ObjectChunkStore::kChunkBytes;
    auto start = reinterpret_cast<uintptr_t>(mapBytes(size));
    if ((start & ~kChunkMask) == 0)
        return start;
    munmap(reinterpret_cast<void*>(start), size);
    start = reinterpret_cast<uintptr_t>(mapBytes(2 * size));
    uintptr_t aligned = (start + size - 1) & kChunkMask;
    if (aligned > start)
        munmap(reinterpret_cast<void*>(start), aligned - start);
    std::size_t tail = start + 2 * size - (aligned + size);
    if (tail)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    return aligned;
}

}  // namespace

ObjectChunkStore::ObjectChunkStore(std::size_t blockBytes)
    : blockBytes_(blockBytes), reciprocal_(((uint64_t {1} << 32) + blockBytes - 1) / blockBytes)
{
    // The bitmap's size depends on the count of blocks, which depends on the
    // room the bitmap leaves: sized for the room without it, it is enough.
    std::size_t room = kChunkBytes - sizeof(Chunk);
    firstBlock_ = sizeof(Chunk) + wordsFor(room / blockBytes) * sizeof(uint64_t);
    capacity_ = static_cast<uint32_t>((kChunkBytes - firstBlock_) / blockBytes);
    words_ = wordsFor(capacity_);
}

ObjectChunkStore::~ObjectChunkStore()
{
    for (uintptr_t chunk : chunks_)
        unmap(reinterpret_cast<void*>(chunk));
}

ObjectChunkStore::Chunk* ObjectChunkStore::map()
{
    uintptr_t address = mapAlignedChunk();
    try {
        chunks_.insert(address);
    } catch (...) {
        unmap(reinterpret_cast<void*>(address));
        throw;
    }
    // The system's pages come cleared: only the bits of blocks are set.
    auto* chunk = reinterpret_cast<Chunk*>(address);
    uint64_t* bits = chunk->bits();
    for (uint32_t word = 0; word + 1 < words_; ++word)
        bits[word] = ~uint64_t {0};
    uint32_t last = capacity_ - (words_ - 1) * 64;
    bits[words_ - 1] = last == 64 ? ~uint64_t {0} : (uint64_t {1} << last) - 1;
    chunk->freeBlocks = capacity_;
    relist(chunk, 0);
    return chunk;
}

ObjectChunkStore::Chunk* ObjectChunkStore::chunkOf(const void* block) const
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & kChunkMask);
}

ObjectChunkStore::Chunk** ObjectChunkStore::listOf(uint32_t freeBlocks)
{
    if (freeBlocks == 0)
        return nullptr;
    return freeBlocks == capacity_ ? &free_ : &partial_;
}

void ObjectChunkStore::relist(Chunk* chunk, uint32_t before)
{
    Chunk** from = listOf(before);
    Chunk** to = listOf(chunk->freeBlocks);
    if (from == to)
        return;
    if (from) {
        if (chunk->previous)
            chunk->previous->next = chunk->next;
        else
            *from = chunk->next;
        if (chunk->next)
            chunk->next->previous = chunk->previous;
        if (from == &free_)
            --freeChunkCount_;
    }
    if (to) {
        chunk->previous = nullptr;
        chunk->next = *to;
        if (*to)
            (*to)->previous = chunk;
        *to = chunk;
        if (to == &free_)
            ++freeChunkCount_;
    }
}

void ObjectChunkStore::take(void** blocks, std::size_t count)
{
    std::size_t taken = 0;
    while (taken < count) {
        Chunk* chunk = partial_ ? partial_ : free_;
        if (!chunk) {
            try {
                chunk = map();
            } catch (...) {
                give(blocks, taken);  // none is lost to a failed request
                throw;
            }
        }
        const uint32_t before = chunk->freeBlocks;
        const std::size_t takenBefore = taken;
        uint64_t* bits = chunk->bits();
        char* first = reinterpret_cast<char*>(chunk) + firstBlock_;
        uint32_t word = chunk->firstWord;
        for (; word < words_; ++word) {
            uint64_t set = bits[word];
            for (; set && taken < count; set &= set - 1)
                blocks[taken++] = first + (std::size_t {word} * 64 + std::countr_zero(set)) * blockBytes_;
            bits[word] = set;
            if (set)
                break;
        }
        chunk->firstWord = word;
        chunk->freeBlocks = before - static_cast<uint32_t>(taken - takenBefore);
        relist(chunk, before);
    }
}

void ObjectChunkStore::give(void* const* blocks, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        Chunk* chunk = chunkOf(blocks[i]);
        uint64_t offset = reinterpret_cast<uintptr_t>(blocks[i]) - reinterpret_cast<uintptr_t>(chunk) - firstBlock_;
        auto index = static_cast<uint32_t>((offset * reciprocal_) >> 32);
        uint32_t word = index / 64;
        chunk->bits()[word] |= uint64_t {1} << (index % 64);
        if (word < chunk->firstWord)
            chunk->firstWord = word;
        relist(chunk, chunk->freeBlocks++);
    }
}

void ObjectChunkStore::detachFreeChunks(std::size_t kept, std::vector<void*>& chunks)
{
    while (freeChunkCount_ > kept) {
        Chunk* chunk = free_;
        chunks.push_back(chunk);
        // Out of the free list, as if its blocks were out.
        uint32_t before = chunk->freeBlocks;
        chunk->freeBlocks = 0;
        relist(chunk, before);
        chunks_.erase(reinterpret_cast<uintptr_t>(chunk));
    }
}

void ObjectChunkStore::unmap(void* chunk)
{
    munmap(chunk, kChunkBytes);
}

bool ObjectChunkStore::owns(const void* block) const
{
    return chunks_.count(reinterpret_cast<uintptr_t>(block) & kChunkMask) != 0;
}
