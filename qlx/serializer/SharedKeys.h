// SharedKeys hands out one string per distinct short key while a tree is
// read, so the many dictionaries of a document (the same few keys in every
// record) share their key strings instead of allocating each anew.
//
// A key string is never changed once in a dictionary, so sharing it is
// invisible but for its identity. The set holds a reference to each string
// until `clear`; it keeps at most kCapacity keys and makes fresh strings
// beyond that. One thread at a time.
#pragma once

#include <cstdint>

#include "qlx/core/BaseRef.h"

class BaseString;

class SharedKeys {
public:
    // Longest key shared, in bytes.
    static constexpr uint32_t kLongestKey = 64;

    SharedKeys() = default;
    ~SharedKeys();
    SharedKeys(const SharedKeys&) = delete;
    SharedKeys& operator=(const SharedKeys&) = delete;

    // A string with these bytes (at most kLongestKey): borrowed from the set,
    // which keeps it until `clear`, or, once the set is full, a new one that
    // `fresh` holds.
    BaseString* key(const char* bytes, uint32_t length, BaseRef<BaseString>& fresh);
    // Drops every string kept.
    void clear();

private:
    // Slots of the open-addressing table: a power of two, at most three
    // quarters used.
    static constexpr uint32_t kSlots = 256;
    static constexpr uint32_t kCapacity = kSlots * 3 / 4;

    BaseString* slots_[kSlots] = {};
    uint32_t count_ = 0;
};
