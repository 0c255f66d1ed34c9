#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/ObjectPool.h"
#include "platform/foundation/Ref.h"

// Objects by key. Keys are compared by value (isEqual and hash), so two equal
// strings name the same entry; any object can be a key, and readers that expect
// strings must test each key's kind. Keys enumerate in the order they were
// first stored. Dictionaries are made mutable (NSMutableDictionary) and handed
// on as NSDictionary for reading. Not thread-safe.
class NSDictionary : public NSObject {
public:
    std::size_t count() const noexcept { return entries_.size(); }
    // nil when no entry has an equal key.
    Ref<NSObject> objectForKey(const NSObject* key) const;
    // The same object without holding it, for lookups in many records: valid
    // while the dictionary holds it and is not changed.
    NSObject* peekObjectForKey(const NSObject* key) const;
    Ref<NSArray> allKeys() const;
    // Calls block(key, object) for each entry, in enumeration order, without
    // making the list of keys or searching for each object. Each entry is
    // held for its call, so a block that changes the dictionary is safe; it
    // sees the change from the next entry on.
    template <class Block>
    void enumerateKeysAndObjectsUsingBlock(Block&& block) const
    {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Ref<NSObject> key = entries_[i].key, object = entries_[i].object;
            block(key.get(), object.get());
        }
    }

    // Calls block(key, object) for each entry, holding neither: for blocks
    // that leave the dictionary unchanged (enumerateKeysAndObjectsUsingBlock
    // is for those that change it).
    template <class Block>
    void forEachEntry(Block&& block) const
    {
        for (const Entry& entry : entries_)
            block(entry.key.get(), entry.object.get());
    }

    // Equal when both hold the same keys with equal objects.
    bool isEqual(const NSObject* other) const override;
    // The old-style text of the value (NSPropertyListDescription).
    std::string description() const override;
    // The count, so that equal dictionaries hash alike.
    std::size_t hash() const override;

protected:
    NSDictionary() = default;

    struct KeyHash {
        std::size_t operator()(const NSObject* key) const { return key->hash(); }
    };
    struct KeyEqual {
        bool operator()(const NSObject* a, const NSObject* b) const { return a->isEqual(b); }
    };

    // Small dictionaries (database rows, records) are searched in place: a
    // hash index costs more to build than a handful of comparisons saves.
    static constexpr std::size_t kIndexedFrom = 16;

    // A string key's length and outer bytes folded into a number that is
    // never 0; 0 for any other key. Entries keep their key's tag, so a search
    // passes over the strings that differ without reading them.
    static std::uint64_t tagOf(const NSObject* key);

    // The position of the entry whose key equals `key` (of tag `tag`), or npos.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t positionOf(const NSObject* key) const { return positionOf(key, tagOf(key)); }
    std::size_t positionOf(const NSObject* key, std::uint64_t tag) const;
    // Adds the entry and indexes it (and the earlier ones, once there are enough).
    void append(Ref<NSObject> key, Ref<NSObject> object, std::uint64_t tag);

    struct Entry {
        Ref<NSObject> key;
        Ref<NSObject> object;
        std::uint64_t tag;
    };
    // Entries in storing order; from kIndexedFrom entries on, the index maps
    // each key to its entry.
    std::vector<Entry, PoolAllocator<Entry>> entries_;
    // Made when the entries first reach kIndexedFrom: most dictionaries stay
    // small, and an empty map in each would double their size.
    using Index = std::unordered_map<const NSObject*, std::size_t, KeyHash, KeyEqual>;
    std::unique_ptr<Index> index_;
    bool indexed() const noexcept { return index_ && !index_->empty(); }
};
