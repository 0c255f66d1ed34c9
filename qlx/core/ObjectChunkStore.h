// ObjectChunkStore, the chunks of one size class of BaseObjectAllocator.
//
// A chunk is kChunkBytes mapped from the system, aligned to its size, so
// that a block finds its chunk by masking its address. The chunk's first
// bytes hold a bitmap of its blocks that are in the store; the others are
// out (in use, or free in a thread's cache or in the depot), so a chunk
// is given back to the system only when no block of it is out, whichever
// thread took or freed them.
//
// Blocks are taken from chunks partly out first, so that the others stay
// or become wholly free. Wholly free chunks wait until the owner asks for
// those beyond the ones it keeps, which it unmaps outside its lock.
//
// Not thread-safe: the depot calls it under its mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

class ObjectChunkStore {
public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    explicit ObjectChunkStore(std::size_t blockBytes);
    // Unmaps every chunk, blocks out or not.
    ~ObjectChunkStore();
    ObjectChunkStore(const ObjectChunkStore&) = delete;
    ObjectChunkStore& operator=(const ObjectChunkStore&) = delete;

    // Writes `count` blocks into `blocks`, lowest address first within a
    // chunk, mapping chunks as needed; throws std::bad_alloc, having taken
    // none, when the system has no more.
    void take(void** blocks, std::size_t count);
    // Takes back blocks taken from this store.
    void give(void* const* blocks, std::size_t count);
    // Takes out the wholly free chunks beyond `kept`, adding their addresses
    // to `chunks`, for unmap.
    void detachFreeChunks(std::size_t kept, std::vector<void*>& chunks);
    static void unmap(void* chunk);

    // Whether `block` lies in a chunk of this store.
    bool owns(const void* block) const;
    std::size_t chunkCount() const { return chunks_.size(); }
    std::size_t freeChunkCount() const { return freeChunkCount_; }
    // Blocks a chunk holds.
    uint32_t blocksPerChunk() const { return capacity_; }

private:
    struct Chunk;

    Chunk* map();
    Chunk* chunkOf(const void* block) const;
    // The list of chunks with `freeBlocks` in the store; null for none.
    Chunk** listOf(uint32_t freeBlocks);
    // Moves `chunk` to the list of its count, from that of `before`.
    void relist(Chunk* chunk, uint32_t before);

    const std::size_t blockBytes_;
    // index = (offset * reciprocal_) >> 32 for any offset inside a chunk.
    const uint64_t reciprocal_;
    uint32_t words_;
    uint32_t capacity_;
    std::size_t firstBlock_;
    // Chunks with some blocks in the store and some out, and wholly free
    // ones; chunks with every block out are in neither.
    Chunk* partial_ = nullptr;
    Chunk* free_ = nullptr;
    std::size_t freeChunkCount_ = 0;
    std::unordered_set<uintptr_t> chunks_;
};
