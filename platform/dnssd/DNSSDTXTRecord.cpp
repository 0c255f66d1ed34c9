/*
 * Builds and searches TXT records, which are runs of items, each a length byte followed by "key"
 * or "key=value". Setting a value drops the old item of that key and appends the new one, so a
 * replaced key moves to the end. Both setting and reading find keys through findItem, which
 * ignores ASCII case.
 */
#include "platform/dnssd/DNSSDTXTRecord.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr std::size_t kMaximumItemLength = 255;
constexpr std::size_t kMaximumRecordLength = 65535;

bool isValidKey(const char* key)
{
    if (!key || !*key)
        return false;
    // Bytes from 0x80 up are refused whether char is signed or not: they are either negative or
    // above 0x7e.
    for (const char* c = key; *c; ++c)
        if (*c < 0x20 || *c > 0x7e || *c == '=')
            return false;
    return true;
}

// The offset of the item whose key is `key`, or -1. Stops at a malformed
// item (one running past the end).
long findItem(const uint8_t* bytes, std::size_t length, const char* key)
{
    const std::size_t keyLength = std::strlen(key);
    std::size_t offset = 0;
    while (offset < length) {
        const std::size_t itemLength = bytes[offset];
        if (offset + 1 + itemLength > length)
            return -1;
        const char* item = reinterpret_cast<const char*>(bytes + offset + 1);
        // The key must end where the item ends or at "=", so "txt" does not match "txtvers=1". The
        // length tests come first and keep item[keyLength] inside the item.
        if (itemLength >= keyLength && strncasecmp(item, key, keyLength) == 0 &&
            (itemLength == keyLength || item[keyLength] == '='))
            return static_cast<long>(offset);
        offset += 1 + itemLength;
    }
    return -1;
}

}  // namespace

void txtRecordCreate(DNSSDTXTRecord* record, uint16_t bufferLength)
{
    if (!record)
        return;
    record->bytes.clear();
    record->bytes.reserve(bufferLength);
}

void txtRecordDeallocate(DNSSDTXTRecord* record)
{
    // clear would keep the capacity; swapping with an empty vector releases the memory.
    if (record)
        std::vector<uint8_t>().swap(record->bytes);
}

DNSSDError txtRecordSetValue(DNSSDTXTRecord* record, const char* key, uint8_t valueSize, const void* value)
{
    if (!record || !isValidKey(key) || (valueSize && !value))
        return kDNSSDBadParameter;
    const std::size_t keyLength = std::strlen(key);
    // A null value stores the bare key, and a non-null value of size 0 stores "key=". Key
    // "txtvers" with value "1" takes 7 + 1 + 1 = 9 bytes.
    const std::size_t itemLength = keyLength + (value ? 1 + valueSize : 0);
    if (itemLength > kMaximumItemLength)
        return kDNSSDBadParameter;

    std::vector<uint8_t>& bytes = record->bytes;
    // The size after replacement is worked out before anything is erased, so a refused call leaves
    // the record unchanged.
    std::size_t kept = bytes.size();
    const long old = findItem(bytes.data(), bytes.size(), key);
    if (old >= 0)
        kept -= 1 + bytes[static_cast<std::size_t>(old)];
    if (kept + 1 + itemLength > kMaximumRecordLength)
        return kDNSSDBadParameter;

    if (old >= 0) {
        auto start = bytes.begin() + old;
        bytes.erase(start, start + 1 + *start);
    }
    bytes.push_back(static_cast<uint8_t>(itemLength));
    bytes.insert(bytes.end(), key, key + keyLength);
    if (value) {
        bytes.push_back('=');
        const auto* valueBytes = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), valueBytes, valueBytes + valueSize);
    }
    return kDNSSDNoError;
}

uint16_t txtRecordLength(const DNSSDTXTRecord* record)
{
    // The cast loses nothing, as txtRecordSetValue refuses to grow a record past 65535 bytes.
    return record ? static_cast<uint16_t>(record->bytes.size()) : 0;
}

const void* txtRecordBytes(const DNSSDTXTRecord* record)
{
    return record ? record->bytes.data() : nullptr;
}

const void* txtRecordValue(uint16_t length, const void* bytes, const char* key, uint8_t* valueLength)
{
    if (valueLength)
        *valueLength = 0;
    if (!bytes || !isValidKey(key))
        return nullptr;
    const auto* data = static_cast<const uint8_t*>(bytes);
    const long offset = findItem(data, length, key);
    if (offset < 0)
        return nullptr;
    const std::size_t itemLength = data[offset];
    const std::size_t keyLength = std::strlen(key);
    // A bare key gives null just like an absent one, while "key=" gives a non-null pointer and
    // length 0.
    if (itemLength == keyLength)
        return nullptr;
    if (valueLength)
        *valueLength = static_cast<uint8_t>(itemLength - keyLength - 1);
    // Skips the length byte, the key and "=". The result points into the caller's bytes and lives
    // only as long as they do.
    return data + offset + 1 + keyLength + 1;
}
