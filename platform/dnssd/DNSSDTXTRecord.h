// DNSSDTXTRecord, the TXT record of a service: a sequence of items, each one
// length byte followed by "key=value" (or a bare "key"), as DNS carries it.
// Keys are printable ASCII without "=" and compare ignoring case; an item
// holds at most 255 bytes and a record at most 65535.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dnssd/DNSSD.h"

struct DNSSDTXTRecord {
    std::vector<uint8_t> bytes;
};

// An empty record with room for bufferLength bytes (storage managed here).
void txtRecordCreate(DNSSDTXTRecord* record, uint16_t bufferLength);
// Frees the record's storage; the record is empty afterwards.
void txtRecordDeallocate(DNSSDTXTRecord* record);
// Sets a key, replacing an item with the same key. A null value stores the
// bare key. kDNSSDBadParameter for a bad key or an item or record too long
// (the record is then unchanged).
DNSSDError txtRecordSetValue(DNSSDTXTRecord* record, const char* key, uint8_t valueSize, const void* value);
uint16_t txtRecordLength(const DNSSDTXTRecord* record);
const void* txtRecordBytes(const DNSSDTXTRecord* record);
// The value of a key in a record's bytes (such as a resolve reply's) and its
// length; null when the key is absent or has no value.
const void* txtRecordValue(uint16_t length, const void* bytes, const char* key, uint8_t* valueLength);
