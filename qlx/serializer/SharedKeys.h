// SharedKeys hands out one string per distinct short key while a tree is
// read, so the many dictionaries of a document (the same few keys in every
// record) share their key strings instead of allocating each anew.
//
// A key string is never changed once in a dictionary, so sharing it is
// invisible but for its identity. The set keeps its strings until `clear`
// and grows with the distinct keys of the read, which are never more than
// the entries the stream really brought. Each key comes with a reference for
// the caller, taken from a batch bought in one step. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

class BaseString;

class SharedKeys {
public:
    // Longest key shared, in bytes.
    static constexpr uint32_t kLongestKey = 64;

    SharedKeys() = default;
    ~SharedKeys();
    SharedKeys(const SharedKeys&) = delete;
    SharedKeys& operator=(const SharedKeys&) = delete;

    // A string with these bytes (at most kLongestKey), with a reference the
    // caller owns.
    BaseString* key(const char* bytes, uint32_t length);
    // Drops every string kept.
    void clear();

private:
    struct Slot {
        BaseString* key = nullptr;
        // References bought for callers and not handed out yet.
        uint32_t prepaid = 0;
    };
    // Open addressing over a power of two of slots, at most half of them used.
    void grow();

    std::vector<Slot> slots_;
    uint32_t count_ = 0;
};
