// BaseIndexRecord, one entry of a package index: the entry's path inside the
// package (its key), the offset of its data and its size in bytes.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseString;

class BaseIndexRecord : public BaseObject {
public:
    // The key is retained (may be null).
    BaseIndexRecord(BaseString* key, int64_t offset, int64_t size);
    ~BaseIndexRecord() override;

    BaseIndexRecord(const BaseIndexRecord&) = delete;
    BaseIndexRecord& operator=(const BaseIndexRecord&) = delete;

    BaseString* key() const { return key_; }
    int64_t offset() const { return offset_; }
    int64_t size() const { return size_; }

    // ---- virtual operations ---------------------------------------------------
    // Equal when the keys are equal (both missing counts as equal).
    bool isEqual(const BaseObject* other) const override;
    // By key (a record without key first); against anything else
    // BaseObject::compare.
    int compare(const BaseObject* other) const override;
    // The key's hash, 0 without key.
    uint32_t hash() const override;
    const char* className() const override;
    // A new record owned by the caller with the same three values.
    BaseIndexRecord* copy(int depth) const override;
    // "<record><key>%S</key><offset>%lli</offset><size>%lli</size></record>"
    // whatever the format word.
    BaseString* toString(uint32_t formatWord) const override;

private:
    BaseString* key_;
    int64_t offset_;
    int64_t size_;
};
