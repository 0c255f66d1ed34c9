#include "platform/codec/UTF8Validity.h"

#include <cstdint>
#include <cstring>

bool isValidUTF8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Most texts are ASCII: eight bytes at a time while no high bit is set.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (std::uint64_t block; end - p >= 8; p += 8) {
        std::memcpy(&block, p, 8);
        if (block & kHighBits)
            break;
    }
    while (p < end) {
        unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int following;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            following = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            following = 2;
            if (c == 0xE0)
                low = 0xA0;  // overlong
            if (c == 0xED)
                high = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            following = 3;
            if (c == 0xF0)
                low = 0x90;  // overlong
            if (c == 0xF4)
                high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (end - p < following || *p < low || *p > high)
            return false;
        for (int i = 1; i < following; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += following;
    }
    return true;
}
