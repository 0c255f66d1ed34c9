// BasePackageIndex, the binary index block of a package file: it maps each
// entry's path inside the package (its key) to the offset and size of the
// entry's data, so that one entry is found with about log2(N) seeks of 40
// bytes and nothing held in memory.
//
// The block, all integers little-endian:
//     0             8   record count N (readers use its low 32 bits)
//     8 + 56 i     40   key of record i, padded with zero bytes (a key of 40
//                       bytes or more is cut to 40, without terminator)
//     8 + 56 i + 40 8   offset of the entry's data
//     8 + 56 i + 48 8   size of the entry's data
// Records must be in ascending order of their key bytes (strncmp over 40
// bytes) for lookups to find them; the writer keeps the order of addition.
//
// An index is either built (records added, then written) or read: the
// reading constructor leaves the stream after the block and reads records
// from it on demand. One lookup at a time: a lookup moves the stream's
// position and fills the index's key scratch.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseIndexRecord;
class BaseString;
class IOAbstract;

class BasePackageIndex : public BaseObject {
public:
    static constexpr uint32_t kKeyLength = 40;
    static constexpr uint32_t kRecordLength = 56;
    static constexpr uint32_t kCountLength = 8;

    // An empty index to be filled with addRecord and written with writeTo.
    // Its block is taken to start its stream, once one is set (setStream).
    BasePackageIndex();
    // An index read from the stream (retained), positioned at the start of a
    // block: reads N and seeks past the N records. Valid only when the count
    // could be read and the whole block lies within the stream's size.
    explicit BasePackageIndex(IOAbstract* stream);
    ~BasePackageIndex() override;

    BasePackageIndex(const BasePackageIndex&) = delete;
    BasePackageIndex& operator=(const BasePackageIndex&) = delete;

    bool isValid() const { return valid_; }
    uint32_t recordCount() const { return recordCount_; }
    // The records added to a built index; null for an index read from a stream.
    BaseArray* records() const { return records_; }

    // Appends a record to a built index (nothing for one read from a stream);
    // the record count becomes the number of records.
    void addRecord(BaseString* key, int64_t offset, int64_t size);
    // Writes the block of the added records at the stream's position; unless
    // `keep`, the records are then emptied. False, nothing written, without a
    // stream or a record list; false when a write fails.
    using BaseObject::writeTo;
    [[nodiscard]] bool writeTo(IOAbstract* stream, bool keep);
    // Replaces the stream lookups read from (retained).
    void setStream(IOAbstract* stream);

    // Binary search of the records: a new pool-owned record with the given
    // key and the offset and size found, or null (also on a failed read).
    BaseIndexRecord* recordForKey(BaseString* key);
    // A new pool-owned record with the given key and the offset and size of
    // the record at that index; null outside the index or on a failed read.
    BaseIndexRecord* recordAtIndex(uint32_t index, BaseString* key);
    // The MD5 of the whole block as 32 lower-case hexadecimal digits,
    // pool-owned; null without a stream, for an index that is not valid, or
    // when the block cannot be read.
    BaseString* checksum();

    const char* className() const override;

private:
    // The record whose stored key equals the text over its first 40 bytes:
    // true with its offset and size.
    [[nodiscard]] bool find(const char* key, int64_t& offset, int64_t& size);
    // Reads the offset and size that follow a key at the stream's position.
    [[nodiscard]] bool readOffsetAndSize(int64_t& offset, int64_t& size);
    int64_t recordPosition(uint32_t index) const { return firstRecordPosition_ + int64_t(kRecordLength) * index; }

    IOAbstract* stream_ = nullptr;
    BaseArray* records_ = nullptr;
    int64_t firstRecordPosition_ = kCountLength;
    uint32_t recordCount_ = 0;
    bool valid_ = true;
    char keyScratch_[kKeyLength] = {};
};
