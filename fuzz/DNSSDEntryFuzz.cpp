// Feeds arbitrary bytes to the reader of the DNS-SD registry's entry files, as
// browsers and resolvers read every file of the shared folder: whatever the
// input, decoding must end in no entry or a well-formed one, never crash, hang
// or leak. An entry read is used as a resolver uses it (full name, type match,
// TXT values) and must survive encoding and decoding unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dnssd/DNSSDEntry.h"
#include "platform/dnssd/DNSSDTXTRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<DNSSDEntry> entry = DNSSDEntry::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entry)
        return 0;
    if (!DNSSDEntry::isValidName(entry->name.c_str()) || entry->txt.size() > UINT16_MAX || entry->pid <= 0)
        __builtin_trap();
    (void)entry->matches("_pelin_gps._tcp", "local.");
    (void)entry->fullName();
    uint8_t length = 0;
    (void)txtRecordValue(static_cast<uint16_t>(entry->txt.size()), entry->txt.data(), "txtvers", &length);

    std::optional<DNSSDEntry> again = DNSSDEntry::decode(entry->encode());
    if (!again || again->encode() != entry->encode())
        __builtin_trap();
    return 0;
}
