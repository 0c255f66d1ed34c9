/*
 * Checks the file form by encoding a sample entry and decoding it again, then by splicing damaged
 * variants of the same text that decode must refuse. The remaining tests cover type and domain
 * normalisation, matching and the escaped full name. No state passes between the tests, so they
 * can run in any order.
 */
#include "platform/dnssd/DNSSDEntry.h"

#include <gtest/gtest.h>

namespace {

DNSSDEntry sampleEntry()
{
    DNSSDEntry entry;
    entry.pid = 4242;
    // The newline inside the name makes the round trip depend on the byte count: a decoder that
    // went by line ends would cut the name short.
    entry.name = "Pilot's pad\nwith 2 lines";
    entry.type = "_pelin_sync._tcp";
    entry.domain = "local.";
    entry.host = "localhost";
    entry.port = 21777;
    // The length is given because the bytes hold a NUL, where a plain C string would end: the
    // length byte 9, the 9 bytes of "txtvers=1", then 0x00, 0x0a and a newline make 13.
    entry.txt = std::string("\x09txtvers=1\x00\x0a\n", 13);
    return entry;
}

}  // namespace

TEST(DNSSDEntryTest, AnyBytesOfNameAndTXTSurviveTheFileForm)
{
    const DNSSDEntry entry = sampleEntry();
    const std::optional<DNSSDEntry> back = DNSSDEntry::decode(entry.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pid, entry.pid);
    EXPECT_EQ(back->name, entry.name);
    EXPECT_EQ(back->type, entry.type);
    EXPECT_EQ(back->domain, entry.domain);
    EXPECT_EQ(back->host, entry.host);
    EXPECT_EQ(back->port, entry.port);
    EXPECT_EQ(back->txt, entry.txt);
}

TEST(DNSSDEntryTest, DamagedFilesAreRefused)
{
    const std::string good = sampleEntry().encode();
    // The splices rely on encode writing pid first, name before type, and port before txt. In the
    // length mismatch a count of 2 covers "7\n" and leaves the "n" of "name" where the closing
    // newline belongs. Port 65536 is one more than uint16_t holds.
    const std::string cases[] = {
        "",
        good.substr(0, good.size() - 1),                       // cut short
        good.substr(0, good.find("txt ")),                     // a field missing
        good + "pid 1\n7\n",                                   // a field twice
        "pid 2\n7\n" + good.substr(good.find("name ")),        // length mismatch
        "pid 1\n0\n" + good.substr(good.find("name ")),        // pid 0
        "pid 2\n-5\n" + good.substr(good.find("name ")),       // negative pid
        "pid -4\n-12\n" + good.substr(good.find("name ")),     // negative length
        "pid 99999999999999999999\n1\n" + good.substr(good.find("name ")),
        good.substr(0, good.find("port ")) + "port 5\n65536\n" + good.substr(good.find("txt ")),
        good.substr(0, good.find("name ")) + "name 0\n\n" + good.substr(good.find("type ")),
        good.substr(0, good.find("name ")) + "name 64\n" + std::string(64, 'n') + "\n" + good.substr(good.find("type ")),
        good.substr(0, good.find("name ")) + std::string("name 3\na\0b\n", 10) + good.substr(good.find("type ")),
        "junk without structure",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(DNSSDEntry::decode(text)) << text;
}

TEST(DNSSDEntryTest, ServiceTypesAreNormalisedOrRefused)
{
    // A null normalized marks a type that must be refused. Just one trailing dot may go, so
    // "_http._tcp.." fails, and the case of "_UDP" is kept.
    const struct {
        const char* type;
        const char* normalized;
    } cases[] = {
        {"_http._tcp.", "_http._tcp"},
        {"_pelin_sync._tcp", "_pelin_sync._tcp"},
        {"_pelin-gps._UDP", "_pelin-gps._UDP"},
        {nullptr, nullptr},
        {"", nullptr},
        {"http._tcp", nullptr},
        {"_http", nullptr},
        {"_._tcp", nullptr},
        {"_http._sctp", nullptr},
        {"_ht tp._tcp", nullptr},
        {"_http._tcp.local.", nullptr},
        {"_http._tcp..", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> normalized = DNSSDEntry::normalizedType(c.type);
        if (c.normalized)
            EXPECT_EQ(normalized.value_or("(none)"), c.normalized) << c.type;
        else
            EXPECT_FALSE(normalized) << (c.type ? c.type : "(null)");
    }
}

TEST(DNSSDEntryTest, DomainsDefaultToLocalAndEndWithADot)
{
    EXPECT_EQ(DNSSDEntry::normalizedDomain(nullptr), "local.");
    EXPECT_EQ(DNSSDEntry::normalizedDomain(""), "local.");
    EXPECT_EQ(DNSSDEntry::normalizedDomain("local"), "local.");
    EXPECT_EQ(DNSSDEntry::normalizedDomain("example.org."), "example.org.");
}

TEST(DNSSDEntryTest, MatchingIgnoresCaseAndTheFullNameEscapesTheInstance)
{
    DNSSDEntry entry = sampleEntry();
    EXPECT_TRUE(entry.matches("_PELIN_SYNC._TCP", "Local."));
    EXPECT_FALSE(entry.matches("_pelin_sync._udp", "local."));
    EXPECT_FALSE(entry.matches("_pelin_sync._tcp", "example.org."));

    entry.name = "v1.2 \\ beta";
    EXPECT_EQ(entry.fullName(), "v1\\.2 \\\\ beta._pelin_sync._tcp.local.");
}
