/*
 * Checks the cipher from the inside out: single blocks against reference vectors, then the byte
 * layout of whole cipher texts, the derivation of key words from a text, round trips and refused
 * input. The fixture's pool lives through each test for the temporary strings passed to the
 * cipher.
 */
#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/crypto/BaseTEA.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class BaseTEATest : public ::testing::Test {
protected:

    BaseAutoreleasePool pool;
};

// The published vectors of the reference cipher, as words.
TEST_F(BaseTEATest, ReferenceVectors)
{
    struct Case {
        uint32_t key[4];
        uint32_t plain[2];
        uint32_t cipher[2];
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x41ea3a0a, 0x94baa940}},
        {{0, 0, 0, 0}, {0x01020304, 0x05060708}, {0x6a2f9cf3, 0xfccf3c55}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789a}, {0, 0}, {0x34e943b0, 0x900f5dcb}},
        {{0x01234567, 0x12345678, 0x23456789, 0x3456789a}, {0x01020304, 0x05060708}, {0x773dc179, 0x878a81c0}},
    };
    for (const Case& c : cases) {
        BaseTEA tea(c.key[0], c.key[1], c.key[2], c.key[3]);
        uint32_t block[2] = {c.plain[0], c.plain[1]};
        tea.encryptBlock(block);
        EXPECT_EQ(block[0], c.cipher[0]);
        EXPECT_EQ(block[1], c.cipher[1]);
        // Decrypts the result in place, so the block must return to the plain words.
        tea.decryptBlock(block);
        EXPECT_EQ(block[0], c.plain[0]);
        EXPECT_EQ(block[1], c.plain[1]);
    }
}

TEST_F(BaseTEATest, CipherTextLayout)
{
    BaseTEA zero(0, 0, 0, 0);
    BaseBuffer output;
    // An empty text has no blocks, so only the length word remains.
    ASSERT_TRUE(zero.encrypt(baseString(""), &output));
    EXPECT_EQ(hexBytes(textOf(&output)), "00 00 00 00");

    // Blocks are little-endian words y, z; the length follows big-endian.
    ASSERT_TRUE(zero.encrypt(baseString(std::string(8, '\0')), &output));
    // The word 41ea3a0a from the vectors appears as 0a 3a ea 41, lowest byte first.
    EXPECT_EQ(hexBytes(textOf(&output)), "0a 3a ea 41 40 a9 ba 94 00 00 00 08");

    ASSERT_TRUE(zero.encrypt(baseString("123456789"), &output));
    // Nine bytes pad to 16, and the length word adds 4.
    ASSERT_EQ(output.length(), 20u);
    EXPECT_EQ(hexBytes(textOf(&output).substr(16)), "00 00 00 09");
    // The second block is the ninth byte padded with zeros.
    uint8_t second[8] = {'9', 0, 0, 0, 0, 0, 0, 0};
    // Each block is enciphered independently, so enciphering the padded ninth byte alone must
    // reproduce bytes 8 to 15 of the output.
    zero.encryptBlocks(second, 8, second);
    EXPECT_EQ(textOf(&output).substr(8, 8), std::string(reinterpret_cast<char*>(second), 8));
}

TEST_F(BaseTEATest, KeyTextIsTheMd5DigestAsLittleEndianWords)
{
    // MD5("password") = 5f4dcc3b 5aa765d6 1d8327de b882cf99.
    BaseTEA fromText(baseString("password"));
    // Each group of four digest bytes is read lowest first: 5f 4d cc 3b becomes 0x3bcc4d5f.
    BaseTEA fromWords(0x3bcc4d5f, 0xd665a75a, 0xde27831d, 0x99cf82b8);
    uint32_t a[2] = {0x01020304, 0x05060708}, b[2] = {0x01020304, 0x05060708};
    fromText.encryptBlock(a);
    fromWords.encryptBlock(b);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_NE(a[0], 0x6a2f9cf3u);
}

TEST_F(BaseTEATest, RoundTripsEveryLength)
{
    BaseTEA tea(baseString("device key"));
    // Covers the empty text, every remainder modulo 8 and up to five whole blocks.
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string plain(length, '\0');
        // The bytes run 1, 38, 75 and so on; the odd factor keeps them distinct over these
        // lengths, so a misplaced byte shows.
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<char>(i * 37 + 1);
        BaseBuffer cipher;
        ASSERT_TRUE(tea.encrypt(baseString(plain), &cipher));
        EXPECT_EQ(cipher.length(), (length + 7) / 8 * 8 + 4);
        // Shorter texts have no complete first block to compare.
        if (length >= 8) {
            EXPECT_NE(textOf(&cipher).substr(0, 8), plain.substr(0, 8));
        }
        // Starts with other text to show that decryption replaces it, even with an empty result.
        BaseRef<BaseString> back = adoptRef(new BaseString("previous"));
        EXPECT_TRUE(tea.decrypt(&cipher, back));
        EXPECT_EQ(textOf(back), plain) << length;
    }
}

TEST_F(BaseTEATest, DecryptRefusesInputThatDoesNotFit)
{
    BaseTEA tea(baseString("k"));
    BaseRef<BaseString> output = adoptRef(new BaseString("unchanged"));
    struct Case {
        const char* what;
        std::string input;
    };
    // The second case has an 8-byte body but claims 9; the third claims a huge length with no
    // body. The first is too short for a length word.
    const Case cases[] = {
        {"three bytes", std::string("\0\0\0", 3)},
        {"length past the body", std::string(8, 'x') + std::string("\0\0\0\x09", 4)},
        {"huge length", std::string("\xFF\xFF\xFF\xFF", 4)},
    };
    for (const Case& c : cases) {
        BaseBuffer input(c.input.data(), static_cast<uint32_t>(c.input.size()));
        EXPECT_FALSE(tea.decrypt(&input, output)) << c.what;
        // Refusal comes before the output is written, so one string can serve all cases.
        EXPECT_EQ(textOf(output), "unchanged") << c.what;
    }
    EXPECT_FALSE(tea.decrypt(nullptr, output));

    // Four zero bytes are valid input: no body and a length of 0, which empties the output.
    BaseBuffer empty(std::string("\0\0\0\0", 4).data(), 4);
    EXPECT_TRUE(tea.decrypt(&empty, output));
    EXPECT_EQ(textOf(output), "");
}

}  // namespace
