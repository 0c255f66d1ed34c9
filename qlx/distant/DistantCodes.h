// The four-character codes of the distant-object protocol. A code travels as
// the decimal text of the signed 32-bit integer whose four big-endian bytes
// are its letters ("rqst" is "1920037748"); readers compare integers.
#pragma once

#include <cstdint>

constexpr int32_t fourCharCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

constexpr int32_t kDistantRequest = fourCharCode("rqst");
constexpr int32_t kDistantResponse = fourCharCode("rspn");
constexpr int32_t kDistantResultOK = fourCharCode("trok");
constexpr int32_t kDistantResultFail = fourCharCode("fail");
constexpr int32_t kDistantFlagEnd = fourCharCode("tend");
constexpr int32_t kDistantFolderListing = fourCharCode("flst");
