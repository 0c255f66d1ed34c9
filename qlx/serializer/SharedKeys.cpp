/*
 * Keeps one string per distinct key in a hash table with linear probing, and pays for the callers'
 * references in batches. A lookup makes room before it probes, so a free slot is there to end the
 * search.
 */
#include "qlx/serializer/SharedKeys.h"

#include <cstring>

#include "qlx/core/BaseString.h"

namespace {

constexpr uint32_t kFirstSlots = 64;
// References bought at once for one key.
constexpr uint32_t kBatch = 64;

bool holds(const BaseString* key, const char* bytes, uint32_t length)
{
    return key->length() == length && std::memcmp(key->bytes(), bytes, length) == 0;
}

}  // namespace

SharedKeys::~SharedKeys()
{
    clear();
}

BaseString* SharedKeys::key(const char* bytes, uint32_t length)
{
    // Makes room for one more key even if it turns out to be known. With 64 slots, 32 keys fit;
    // the call after that grows the table to 128. The first call finds no slots and gets 64, so
    // the mask below is valid.
    if (2 * (count_ + 1) > slots_.size())
        grow();
    const auto mask = static_cast<uint32_t>(slots_.size() - 1);
    const uint32_t hash = BaseString::hashBytes(bytes, static_cast<int>(length));
    uint32_t index = hash & mask;
    while (slots_[index].key && !holds(slots_[index].key, bytes, length))
        index = (index + 1) & mask;
    Slot& slot = slots_[index];
    if (!slot.key) {
        slot.key = new BaseString(bytes, static_cast<int>(length));
        ++count_;
    }
    // Besides the set's own reference the slot holds the unspent ones: the first call buys 64 and
    // leaves 63, the 65th buys again.
    if (slot.prepaid == 0) {
        BaseObject::retainBy(slot.key, static_cast<int32_t>(kBatch));
        slot.prepaid = kBatch;
    }
    --slot.prepaid;
    return slot.key;
}

void SharedKeys::grow()
{
    std::vector<Slot> slots(slots_.empty() ? kFirstSlots : 2 * slots_.size());
    const auto mask = static_cast<uint32_t>(slots.size() - 1);
    for (const Slot& slot : slots_) {
        if (!slot.key)
            continue;
        // The mask has changed, so each key is placed anew. Kept keys are distinct, so the first
        // free slot will do.
        uint32_t index = slot.key->hash() & mask;
        while (slots[index].key)
            index = (index + 1) & mask;
        slots[index] = slot;
    }
    slots_.swap(slots);
}

void SharedKeys::clear()
{
    if (count_ == 0)
        return;
    for (Slot& slot : slots_) {
        if (!slot.key)
            continue;
        // Returns what no caller took, then the set's own reference; strings still held by callers
        // live on.
        BaseObject::releaseBy(slot.key, static_cast<int32_t>(slot.prepaid));
        BaseObject::release(slot.key);
        slot = Slot {};
    }
    count_ = 0;
    // A large read's table is not walked again by every small one after it.
    if (slots_.size() > kFirstSlots)
        std::vector<Slot>().swap(slots_);
}
