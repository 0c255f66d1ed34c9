#include "qlx/serializer/SharedKeys.h"

#include <cstring>

#include "qlx/core/BaseString.h"

namespace {

// FNV-1a over every byte.
uint32_t slotHash(const char* bytes, uint32_t length)
{
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
    return hash;
}

}  // namespace

SharedKeys::~SharedKeys()
{
    clear();
}

BaseString* SharedKeys::key(const char* bytes, uint32_t length, BaseRef<BaseString>& fresh)
{
    uint32_t slot = slotHash(bytes, length) & (kSlots - 1);
    for (; slots_[slot]; slot = (slot + 1) & (kSlots - 1)) {
        BaseString* known = slots_[slot];
        if (known->length() == length && std::memcmp(known->bytes(), bytes, length) == 0)
            return known;
    }
    auto* made = new BaseString(bytes, static_cast<int>(length));
    if (count_ < kCapacity) {
        slots_[slot] = made;
        ++count_;
        return made;
    }
    fresh = adoptRef(made);
    return made;
}

void SharedKeys::clear()
{
    if (count_ == 0)
        return;
    for (BaseString*& slot : slots_) {
        BaseObject::release(slot);
        slot = nullptr;
    }
    count_ = 0;
}
