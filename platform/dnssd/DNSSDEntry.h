// DNSSDEntry, one published service as the registry keeps it: the record
// behind a registration, read back by browsers and resolvers.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DNSSDEntry {
    pid_t pid = 0;        // the publishing process; its end makes the entry stale
    std::string name;     // instance name, 1 to 63 bytes
    std::string type;     // "_kind._tcp" or "_kind._udp", without a trailing dot
    std::string domain;   // with its trailing dot, "local." by default
    std::string host;     // the host target a resolver reports
    uint16_t port = 0;    // host byte order
    std::string txt;      // the TXT record's bytes as registered

    // The file form: each field as "<key> <byte count>\n<bytes>\n", so names
    // and TXT values may hold any byte.
    std::string encode() const;
    // Null for anything that is not a complete, well-formed entry.
    static std::optional<DNSSDEntry> decode(std::string_view text);

    // The type without its trailing dot; null unless it reads "_kind._tcp" or
    // "_kind._udp" (kind: letters, digits, "-" and "_").
    static std::optional<std::string> normalizedType(const char* type);
    // The domain with a trailing dot; null or empty gives "local.".
    static std::string normalizedDomain(const char* domain);
    // True for a name of 1 to 63 bytes (one DNS label).
    static bool isValidName(const char* name);

    // Same type and domain, ignoring ASCII case as DNS does.
    bool matches(std::string_view otherType, std::string_view otherDomain) const;
    // "<name>.<type>.<domain>" with "." and "\" of the name escaped.
    std::string fullName() const;
};
