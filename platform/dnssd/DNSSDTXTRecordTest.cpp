/*
 * Checks the byte layout of a TXT record by setting keys and reading back both the raw bytes and
 * the values of single keys. The fixture gives each of its tests a fresh record and frees it
 * afterwards. The last test needs no record, because a lookup works on plain bytes and their
 * length.
 */
#include "platform/dnssd/DNSSDTXTRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string bytesOf(const DNSSDTXTRecord& record)
{
    return std::string(static_cast<const char*>(txtRecordBytes(&record)), txtRecordLength(&record));
}

// The value of a key as text, "(absent)" when there is none.
std::string valueOf(const std::string& bytes, const char* key)
{
    uint8_t length = 0;
    const void* value = txtRecordValue(static_cast<uint16_t>(bytes.size()), bytes.data(), key, &length);
    return value ? std::string(static_cast<const char*>(value), length) : "(absent)";
}

class DNSSDTXTRecordTest : public testing::Test {
protected:
    // The 512 is a starting capacity, not a limit: one test below fills the same record to 65535
    // bytes.
    DNSSDTXTRecordTest() { txtRecordCreate(&record, 512); }
    ~DNSSDTXTRecordTest() override { txtRecordDeallocate(&record); }

    DNSSDError set(const char* key, const std::string& value)
    {
        // The size must fit one byte, so values passed here stay at 255 bytes or fewer. An empty
        // string still has non-null data and so stores "key=", not a bare key.
        return txtRecordSetValue(&record, key, static_cast<uint8_t>(value.size()), value.data());
    }

    DNSSDTXTRecord record;
};

}  // namespace

TEST_F(DNSSDTXTRecordTest, ItemsAreLengthPrefixedKeyValuePairs)
{
    EXPECT_EQ(set("txtvers", "1"), kDNSSDNoError);
    EXPECT_EQ(set("qtotal", "1"), kDNSSDNoError);
    EXPECT_EQ(set("priority", "30"), kDNSSDNoError);
    // The prefix counts key, "=" and value but not itself: "priority=30" is 11 bytes, hence 0x0b.
    EXPECT_EQ(bytesOf(record), "\x09txtvers=1\x08qtotal=1\x0bpriority=30");

    const std::string bytes = bytesOf(record);
    EXPECT_EQ(valueOf(bytes, "txtvers"), "1");
    EXPECT_EQ(valueOf(bytes, "PRIORITY"), "30");
    // A key must match whole; "qtot" is just the start of "qtotal".
    EXPECT_EQ(valueOf(bytes, "qtot"), "(absent)");
    EXPECT_EQ(valueOf(bytes, "path"), "(absent)");
}

TEST_F(DNSSDTXTRecordTest, SettingAKeyAgainReplacesItsItem)
{
    ASSERT_EQ(set("a", "1"), kDNSSDNoError);
    ASSERT_EQ(set("b", "2"), kDNSSDNoError);
    ASSERT_EQ(set("A", "three"), kDNSSDNoError);
    // The replaced item moves to the end and takes the new spelling of its key. The literals are
    // split because "b" and "A" are hex digits and would otherwise extend the escape.
    EXPECT_EQ(bytesOf(record), "\x03" "b=2" "\x07" "A=three");
    // A bare key holds no value; an empty value is a value.
    ASSERT_EQ(txtRecordSetValue(&record, "flag", 0, nullptr), kDNSSDNoError);
    ASSERT_EQ(set("empty", ""), kDNSSDNoError);
    const std::string bytes = bytesOf(record);
    EXPECT_EQ(valueOf(bytes, "flag"), "(absent)");
    EXPECT_EQ(valueOf(bytes, "empty"), "");
}

TEST_F(DNSSDTXTRecordTest, BadKeysAndOverlongItemsLeaveTheRecordUnchanged)
{
    ASSERT_EQ(set("keep", "me"), kDNSSDNoError);
    const std::string before = bytesOf(record);
    EXPECT_EQ(set("", "x"), kDNSSDBadParameter);
    EXPECT_EQ(set("a=b", "x"), kDNSSDBadParameter);
    EXPECT_EQ(set("tab\there", "x"), kDNSSDBadParameter);
    EXPECT_EQ(txtRecordSetValue(&record, nullptr, 1, "x"), kDNSSDBadParameter);
    // A null value is accepted with size 0 only.
    EXPECT_EQ(txtRecordSetValue(&record, "k", 3, nullptr), kDNSSDBadParameter);
    // "keep=" and 251 bytes make 256: one more than an item holds.
    EXPECT_EQ(set("keep", std::string(251, 'v')), kDNSSDBadParameter);
    EXPECT_EQ(bytesOf(record), before);
    EXPECT_EQ(set("keep", std::string(250, 'v')), kDNSSDNoError);
}

TEST_F(DNSSDTXTRecordTest, ARecordStopsAt65535Bytes)
{
    // 256 bytes per item: 255 items fill 65280 bytes, leaving 255.
    for (int i = 0; i < 255; ++i) {
        // A four-character key, "=" and 250 bytes make 255, plus the length byte 256.
        char key[8];
        std::snprintf(key, sizeof key, "k%03d", i);
        ASSERT_EQ(set(key, std::string(250, 'v')), kDNSSDNoError) << i;
    }
    // "last=" and 250 bytes need 256 with the length byte, one more than is left; 249 bytes fit
    // exactly.
    EXPECT_EQ(set("last", std::string(250, 'v')), kDNSSDBadParameter);
    EXPECT_EQ(set("last", std::string(249, 'v')), kDNSSDNoError);
    EXPECT_EQ(txtRecordLength(&record), 65535);
}

TEST(DNSSDTXTRecordReading, MalformedBytesFindNothing)
{
    // The second item claims more bytes than remain.
    const std::string bytes = std::string("\x03" "a=1" "\x40" "b=2", 8);
    // An item ahead of the malformed one is still found.
    EXPECT_EQ(valueOf(bytes, "a"), "1");
    EXPECT_EQ(valueOf(bytes, "b"), "(absent)");
    EXPECT_EQ(txtRecordValue(0, nullptr, "a", nullptr), nullptr);
}
