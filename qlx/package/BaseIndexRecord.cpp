/*
 * Holds one retained key and two plain numbers, and lets the key alone decide equality, order and
 * hash, so records that differ only in offset or size count as the same one.
 */
#include "qlx/package/BaseIndexRecord.h"

#include "qlx/core/BaseString.h"

BaseIndexRecord::BaseIndexRecord(BaseString* key, int64_t offset, int64_t size)
    : key_(retain(key)), offset_(offset), size_(size)
{
}

BaseIndexRecord::~BaseIndexRecord()
{
    release(key_);
}

bool BaseIndexRecord::isEqual(const BaseObject* other) const
{
    // The keys themselves: different paths can share a hash.
    return areEqual(key_, static_cast<const BaseIndexRecord*>(other)->key_);
}

int BaseIndexRecord::compare(const BaseObject* other) const
{
    // The cast below is only valid once the class name matches.
    if (!hasClassName(other, "BaseIndexRecord"))
        return BaseObject::compare(other);
    const BaseString* otherKey = static_cast<const BaseIndexRecord*>(other)->key_;
    // The difference of the two tests is the order: null against "a" gives 0 - 1 = -1, two nulls
    // give 0.
    if (!key_ || !otherKey)
        return (key_ != nullptr) - (otherKey != nullptr);
    return key_->compare(otherKey);
}

uint32_t BaseIndexRecord::hash() const
{
    return key_ ? key_->hash() : 0;
}

const char* BaseIndexRecord::className() const
{
    return "BaseIndexRecord";
}

BaseIndexRecord* BaseIndexRecord::copy(int) const
{
    // The constructor retains the key again, so both records share one string.
    return new BaseIndexRecord(key_, offset_, size_);
}

BaseString* BaseIndexRecord::toString(uint32_t) const
{
    return BaseString::stringWithFormat("<record><key>%S</key><offset>%lli</offset><size>%lli</size></record>", key_,
                                        static_cast<long long>(offset_), static_cast<long long>(size_));
}
