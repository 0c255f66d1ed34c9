// Feeds arbitrary bytes to the reader of the package index block: whatever
// the input, reading and looking up must never crash or read outside the
// block, an index is valid exactly when its counted records fit in the
// stream, and what it reports agrees with the bytes.
//
// The first byte is where the block starts in the rest (modulo its length);
// the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/package/BaseIndexRecord.h"
#include "qlx/package/BasePackageIndex.h"

namespace {

uint64_t littleEndian64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > UINT32_MAX)
        return 0;
    BaseAutoreleasePool pool;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    const size_t start = data[0] % length;

    auto stream = adoptRef(new BaseBuffer(bytes, uint32_t(length)));
    (void)stream->seek(int64_t(start));  // within the buffer
    auto index = adoptRef(new BasePackageIndex(stream));

    const bool hasCount = length - start >= 8;
    const uint32_t count = hasCount ? static_cast<uint32_t>(littleEndian64(bytes + start)) : 0;
    const uint64_t end = start + 8 + uint64_t(count) * 56;
    if (index->isValid() != (hasCount && end <= length))
        __builtin_trap();
    if (!index->isValid()) {
        // It answers nothing at all.
        if (index->recordCount() != 0 || index->recordAtIndex(0, nullptr) || index->checksum() ||
            index->recordForKey(BaseString::stringWithCString("")))
            __builtin_trap();
        return 0;
    }
    if (index->recordCount() != count || stream->tell() != int64_t(end))
        __builtin_trap();

    // The checksum covers exactly the block.
    auto block = adoptRef(new BaseBuffer(bytes + start, uint32_t(end - start)));
    BaseString* checksum = index->checksum();
    if (!checksum || !BaseObject::areEqual(checksum, BaseMD5::md5OfBuffer(block)))
        __builtin_trap();

    // Records by index hold the bytes of the block; a lookup of a record's
    // stored key finds a record with that key.
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        const uint8_t* record = bytes + start + 8 + size_t(i) * 56;
        BaseIndexRecord* byIndex = index->recordAtIndex(i, nullptr);
        if (!byIndex || uint64_t(byIndex->offset()) != littleEndian64(record + 40) ||
            uint64_t(byIndex->size()) != littleEndian64(record + 48))
            __builtin_trap();
        const std::string key(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 40));
        auto* keyString = BaseString::stringWithCString(key.c_str());
        if (BaseIndexRecord* found = index->recordForKey(keyString)) {
            bool matches = false;
            for (uint32_t j = 0; j < count && !matches; ++j) {
                const uint8_t* other = bytes + start + 8 + size_t(j) * 56;
                matches = std::strncmp(reinterpret_cast<const char*>(other), key.c_str(), 40) == 0 &&
                          uint64_t(found->offset()) == littleEndian64(other + 40) &&
                          uint64_t(found->size()) == littleEndian64(other + 48);
            }
            if (!matches)
                __builtin_trap();
        }
    }
    if (index->recordAtIndex(count, nullptr))
        __builtin_trap();
    return 0;
}
