/*
 * Checks the integers behind the codes, the round trip of an envelope, the refusal of malformed
 * objects and the reading of codes from texts and numbers. The tests that make objects open an
 * autorelease pool first, because envelopes and texts are pool-owned.
 */
#include "qlx/distant/DistantEnvelope.h"

#include <gtest/gtest.h>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantCodes.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

TEST(DistantCodesTest, FourCharacterCodesAreTheirBigEndianIntegers)
{
    // The numbers are written out because peers exchange them. "rqst" is the bytes 0x72 0x71 0x73
    // 0x74, so 0x72717374, which is 1920037748.
    EXPECT_EQ(kDistantRequest, 1920037748);
    EXPECT_EQ(kDistantResponse, 1920168046);
    EXPECT_EQ(kDistantResultOK, 1953656683);
    EXPECT_EQ(kDistantResultFail, 1717660012);
    EXPECT_EQ(kDistantFlagEnd, 1952804452);
    EXPECT_EQ(kDistantFolderListing, 1718383476);
}

TEST(DistantEnvelopeTest, CarriesIdAndTypeAsDecimalTextsAndThePacket)
{
    BaseAutoreleasePool pool;
    auto* packet = new (0) BaseBuffer("abc", 3);
    BaseDictionary* envelope = DistantEnvelope::newEnvelope(7, kDistantFolderListing, packet, false);
    EXPECT_EQ(std::string(envelope->stringForCStringKey("i", nullptr)->view()), "7");
    EXPECT_EQ(std::string(envelope->stringForCStringKey("t", nullptr)->view()), "1718383476");
    // Compares pointers: the dictionary holds the very buffer it was given, not a copy.
    EXPECT_EQ(envelope->objectForCStringKey("d"), packet);
    // The requester's side leaves the key out altogether rather than writing a "0".
    EXPECT_EQ(envelope->objectForCStringKey("r"), nullptr);

    DistantEnvelope read;
    // Asserted, not just expected, since the fields mean nothing after a refusal.
    ASSERT_TRUE(DistantEnvelope::read(envelope, read));
    EXPECT_EQ(read.transactionId, 7);
    EXPECT_EQ(read.type, kDistantFolderListing);
    EXPECT_EQ(read.packet, packet);
    EXPECT_FALSE(read.fromResponder);

    // Reads into the same variable again, so the false left by the first read has to be replaced.
    ASSERT_TRUE(DistantEnvelope::read(DistantEnvelope::newEnvelope(7, kDistantFolderListing, packet, true), read));
    EXPECT_TRUE(read.fromResponder);
}

TEST(DistantEnvelopeTest, RefusesWhatIsNotAnEnvelope)
{
    BaseAutoreleasePool pool;
    // Starts from a valid envelope and changes a single key, so that a refusal has one cause; a
    // null value removes the key.
    auto envelopeWith = [](const char* key, BaseObject* value) {
        BaseDictionary* envelope = DistantEnvelope::newEnvelope(1, 2, new (0) BaseBuffer("x", 1), false);
        if (value)
            envelope->setObjectForCStringKey(value, key);
        else
            envelope->removeObjectForCStringKey(key);
        return envelope;
    };
    // The limits are missed by one where that is possible: 2147483648 is INT32_MAX + 1, and 16385
    // bytes is one more than kPacketSize. The type of 1 << 40 is a number, not a text, to reach
    // the other branch of readCode.
    struct Case {
        const char* what;
        BaseObject* object;
    } cases[] = {
        {"an array", new (0) BaseArray()},
        {"a text", baseString("i")},
        {"no id", envelopeWith("i", nullptr)},
        {"no type", envelopeWith("t", nullptr)},
        {"no packet", envelopeWith("d", nullptr)},
        {"an id with letters", envelopeWith("i", baseString("12a"))},
        {"an empty id", envelopeWith("i", baseString(""))},
        {"an id past 32 bits", envelopeWith("i", baseString("2147483648"))},
        {"a number type past 32 bits", envelopeWith("t", new (0) BaseNumber(1LL << 40))},
        {"a packet that is a text", envelopeWith("d", baseString("abc"))},
        {"a packet longer than 16384 bytes", envelopeWith("d", new (0) BaseBuffer(std::string(16385, 'x').data(), 16385))},
    };
    for (const Case& c : cases) {
        DistantEnvelope envelope;
        // The name of the case is printed on failure, as the loop shares one line for all of them.
        EXPECT_FALSE(DistantEnvelope::read(c.object, envelope)) << c.what;
    }
}

TEST(DistantEnvelopeTest, ReadsCodesFromTextsAndNumbers)
{
    BaseAutoreleasePool pool;
    // Covers the lowest value, -2147483648, which has to be accepted, and blanks on either side
    // and a null object, which have to be refused.
    struct Case {
        BaseObject* object;
        bool valid;
        int32_t value;
    } cases[] = {
        {baseString("1920037748"), true, kDistantRequest},
        {baseString("-5"), true, -5},
        {baseString("-2147483648"), true, INT32_MIN},
        {new (0) BaseNumber(1718383476), true, kDistantFolderListing},
        {baseString(" 5"), false, 0},
        {baseString("5 "), false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(DistantEnvelope::readCode(c.object, value), c.valid);
        // A refused code has no value to compare.
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
