/*
 * Builds, writes and reads a sorted table of fixed-size records behind a count. A built index
 * collects records in an array and writes them out in batches; a read index has no array and
 * fetches records from its stream when asked. Both sides share the record layout and
 * recordPosition, which turns a record number into a stream position. Lookups and the checksum
 * seek before they read, so they can follow each other in any order, but each moves the shared
 * stream.
 */
#include "qlx/package/BasePackageIndex.h"

#include <algorithm>
#include <cstring>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/io/IOAbstract.h"
#include "qlx/package/BaseIndexRecord.h"

namespace {

// Shifting makes the bytes independent of the host's byte order: 258 becomes 02 01 and six zero
// bytes.
void storeLittleEndian64(uint64_t value, char* bytes)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
}

uint64_t loadLittleEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Records gathered per write, so that a large index is not written 56 bytes
// at a time.
constexpr uint32_t kRecordsPerWrite = 146;

}  // namespace

BasePackageIndex::BasePackageIndex() : records_(new BaseArray()) {}

// Starts as not valid, so each early return leaves an index with no records that lookups find
// nothing in.
BasePackageIndex::BasePackageIndex(IOAbstract* stream) : stream_(retain(stream)), valid_(false)
{
    uint8_t count[kCountLength];
    if (!stream_ || !stream_->readFully(count, kCountLength))
        return;
    int64_t first = stream_->tell();
    if (first < 0)
        return;
    firstRecordPosition_ = first;
    // Only the low 32 bits are kept, so 56 times the count fits easily in 64 bits.
    const auto count32 = static_cast<uint32_t>(loadLittleEndian64(count));
    // A count the stream cannot hold is refused before anything relies on it.
    const int64_t end = first + int64_t(kRecordLength) * count32;
    if (stream_->size() < end || !stream_->seek(end))
        return;
    recordCount_ = count32;
    valid_ = true;
}

BasePackageIndex::~BasePackageIndex()
{
    release(stream_);
    release(records_);
}

void BasePackageIndex::addRecord(BaseString* key, int64_t offset, int64_t size)
{
    if (!records_)
        return;
    // The array keeps its own reference; the one from new is dropped below.
    auto* record = new BaseIndexRecord(key, offset, size);
    records_->addObject(record);
    release(record);
    recordCount_ = records_->count();
}

bool BasePackageIndex::writeTo(IOAbstract* stream, bool keep)
{
    if (!stream || !records_)
        return false;
    // 146 * 56 = 8176 bytes, used first for the count and then again for each batch.
    char block[kRecordsPerWrite * kRecordLength];
    storeLittleEndian64(records_->count(), block);
    bool ok = stream->write(block, kCountLength);
    uint32_t gathered = 0;
    for (BaseArray::ConstIterator it(records_); ok && it; it.next()) {
        const auto* record = static_cast<const BaseIndexRecord*>(it.object());
        char* field = block + gathered * kRecordLength;
        // The buffer still holds the count or an earlier batch, so the field is cleared before a
        // shorter key is copied in. A missing key is stored like an empty one.
        std::memset(field, 0, kKeyLength);
        if (const BaseString* key = record->key())
            std::memcpy(field, key->bytes(), std::min(key->length(), kKeyLength));
        storeLittleEndian64(static_cast<uint64_t>(record->offset()), field + kKeyLength);
        storeLittleEndian64(static_cast<uint64_t>(record->size()), field + kKeyLength + 8);
        if (++gathered == kRecordsPerWrite) {
            ok = stream->write(block, gathered * kRecordLength);
            gathered = 0;
        }
    }
    // Writes the last, partly filled batch: 1000 records make six full writes (876 records) and
    // one of 124.
    ok = ok && (gathered == 0 || stream->write(block, gathered * kRecordLength));
    // A failed write keeps the records, so it can be tried again. recordCount_ stays as it was, so
    // lookups in the written block still work once its stream is set.
    if (ok && !keep)
        records_->removeAllObjects();
    return ok;
}

void BasePackageIndex::setStream(IOAbstract* stream)
{
    setRetained(stream_, stream);
}

bool BasePackageIndex::readOffsetAndSize(int64_t& offset, int64_t& size)
{
    // The stream must stand just behind a key: find has just read one, recordAtIndex has seeked
    // past it.
    uint8_t values[16];
    if (!stream_->readFully(values, sizeof values))
        return false;
    offset = static_cast<int64_t>(loadLittleEndian64(values));
    size = static_cast<int64_t>(loadLittleEndian64(values + 8));
    return true;
}

bool BasePackageIndex::find(const char* key, int64_t& offset, int64_t& size)
{
    if (!stream_)
        return false;
    int64_t low = 0;
    // Signed, so that an empty index gives -1 and the loop does not run.
    int64_t high = int64_t(recordCount_) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) >> 1;
        if (!stream_->seek(recordPosition(static_cast<uint32_t>(middle))) ||
            !stream_->readFully(keyScratch_, kKeyLength))
            return false;
        // Stops at a zero byte or after 40 bytes, so a stored key that fills its field needs no
        // terminator.
        const int c = std::strncmp(keyScratch_, key, kKeyLength);
        if (c < 0)
            low = middle + 1;
        else if (c > 0)
            high = middle - 1;
        else
            return readOffsetAndSize(offset, size);
    }
    return false;
}

BaseIndexRecord* BasePackageIndex::recordForKey(BaseString* key)
{
    int64_t offset;
    int64_t size;
    if (!key || !find(key->cString(), offset, size))
        return nullptr;
    return new (0) BaseIndexRecord(key, offset, size);
}

BaseIndexRecord* BasePackageIndex::recordAtIndex(uint32_t index, BaseString* key)
{
    int64_t offset;
    int64_t size;
    // The stored key is skipped unread; the new record carries the caller's key instead.
    if (!stream_ || index >= recordCount_ || !stream_->seek(recordPosition(index) + kKeyLength) ||
        !readOffsetAndSize(offset, size))
        return nullptr;
    return new (0) BaseIndexRecord(key, offset, size);
}

BaseString* BasePackageIndex::checksum()
{
    if (!valid_ || !stream_ || !stream_->seek(firstRecordPosition_ - kCountLength))
        return nullptr;
    BaseRef<BaseMD5> digest = adoptRef(BaseMD5::create());
    char block[8192];
    // The end of the last record less the start of the first, plus the count: two records give 112
    // + 8 = 120 bytes.
    for (int64_t left = recordPosition(recordCount_) - firstRecordPosition_ + kCountLength; left > 0;) {
        const auto count = static_cast<uint32_t>(std::min<int64_t>(left, sizeof block));
        if (!stream_->readFully(block, count))
            return nullptr;
        digest->update(block, count);
        left -= count;
    }
    return digest->hexDigest();
}

const char* BasePackageIndex::className() const
{
    return "BasePackageIndex";
}
