/*
 * Draws 16 bytes from the kernel, overwrites the bits that mark version and variant, and formats
 * the result on demand.
 */
#include "platform/foundation/NSUUID.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

#include "platform/foundation/NSException.h"

NSUUID::NSUUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

Ref<NSUUID> NSUUID::UUID()
{
    std::array<uint8_t, 16> bytes {};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // The call may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop continues from what is already filled.
        ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The kernel's generator does not fail once it is ready; an identifier
        // from anything weaker would not be unique.
        if (n <= 0)
            throw NSException(NSInternalInconsistencyException, "no random bytes for a UUID");
        filled += static_cast<std::size_t>(n);
    }
    // The masks keep the random low bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Ref<NSUUID>(new NSUUID(bytes));
}

Ref<NSString> NSUUID::UUIDString() const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // A dash goes before these bytes, which gives groups of 4, 2, 2, 2 and 6 bytes, two digits
        // each.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes_[i] >> 4];
        text += digits[bytes_[i] & 15];
    }
    return NSString::stringWithUTF8String(text.c_str());
}
