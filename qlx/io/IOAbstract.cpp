/*
 * Builds exact reads, delimited reads, copies and a binary field codec on top of a stream's own
 * read and write. A formatted call walks its format string and carries each value as 64 raw bits:
 * writeFormat gathers them for writeValue, and readFormat stores what readValue returns. Those two
 * choose between varint and fixed-width encoding. Field input goes through readFully and each
 * encoded value leaves in one write, so a failure can fall between fields and nothing is rolled
 * back.
 */
#include "qlx/io/IOAbstract.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// A 64-bit value has at most ten 7-bit groups.
constexpr int maximumVarintBytes = 10;

// The width of a code's value: in memory, and in the stream for the fixed
// codes. 0 for characters that transfer nothing.
int codeWidth(char code)
{
    switch (code) {
    // n has a stream width but no argument, so the format loops must treat it apart from the other
    // one-byte codes.
    case '1': case 'C': case 'c': case 'n': return 1;
    case '2': case 'S': case 's': return 2;
    case '4': case 'I': case 'i': case 'f': return 4;
    // For V and v the 8 is only the memory width; writeValue and readValue branch off to the
    // varint code before they ask for a width.
    case '8': case 'L': case 'l': case 'F': case 'V': case 'v': return 8;
    default: return 0;
    }
}

// Sign and magnitude: v >= 0 gives 2v, v < 0 gives 2|v| + 1; the most negative
// value wraps to 1.
uint64_t foldSigned(int64_t value)
{
    // Negating as unsigned avoids signed overflow for INT64_MIN: its magnitude 2^63 doubles to 0
    // modulo 2^64, and the sign bit makes it 1. For -64 the result is 129.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return magnitude * 2 + (value < 0 ? 1 : 0);
}

int64_t unfoldSigned(uint64_t folded)
{
    // A 1 would otherwise mean minus zero, which foldSigned never produces because 0 folds to 0,
    // so it is free to stand for INT64_MIN.
    if (folded == 1)
        return INT64_MIN;
    // Half of any 64-bit value is at most 2^63 - 1, so both the cast and the negation fit: 129
    // gives 64, then -64.
    int64_t half = static_cast<int64_t>(folded / 2);
    return folded % 2 ? -half : half;
}

uint64_t loadElement(const uint8_t* element, int width)
{
    // memcpy allows an element at any alignment. The result is zero-extended, and callers rule out
    // width 0, which would fall into the 8-byte default.
    switch (width) {
    case 1: return *element;
    case 2: { uint16_t v; std::memcpy(&v, element, 2); return v; }
    case 4: { uint32_t v; std::memcpy(&v, element, 4); return v; }
    default: { uint64_t v; std::memcpy(&v, element, 8); return v; }
    }
}

void storeElement(void* destination, int width, uint64_t bits)
{
    // Narrowing first picks the low bits whatever the host's byte order, and exactly width bytes
    // of the destination change.
    switch (width) {
    case 1: { auto v = static_cast<uint8_t>(bits); std::memcpy(destination, &v, 1); break; }
    case 2: { auto v = static_cast<uint16_t>(bits); std::memcpy(destination, &v, 2); break; }
    case 4: { auto v = static_cast<uint32_t>(bits); std::memcpy(destination, &v, 4); break; }
    default: std::memcpy(destination, &bits, 8); break;
    }
}

// The shift of byte i of a fixed-width field in the given byte order.
int byteShift(int byteOrder, int width, int i)
{
    // For width 4 the shifts are 0, 8, 16, 24 in order 1 and 24, 16, 8, 0 otherwise.
    return 8 * (byteOrder == 1 ? i : width - 1 - i);
}

}  // namespace

// ---- the stream operations' defaults ---------------------------------------------

bool IOAbstract::flush()
{
    return true;
}

bool IOAbstract::skip(uint32_t count)
{
    // A short read is made up by further reads, so a successful skip always
    // moves the stream by exactly count bytes.
    uint8_t scratch[16384];
    while (count) {
        // A count of 40000 is taken as 16384, 16384 and 7232.
        uint32_t n = std::min<uint32_t>(count, sizeof scratch);
        if (!readFully(scratch, n))
            return false;
        count -= n;
    }
    return true;
}

bool IOAbstract::close()
{
    return true;
}

int64_t IOAbstract::tell()
{
    return -1;
}

bool IOAbstract::seek(int64_t)
{
    return false;
}

int64_t IOAbstract::size()
{
    return -1;
}

// ---- inherited operations ----------------------------------------------------------

bool IOAbstract::readFully(void* destination, uint32_t count)
{
    auto* out = static_cast<uint8_t*>(destination);
    while (count) {
        uint32_t got = count;
        // got > count must be refused before the subtraction below, where it would wrap count; got
        // == 0 would loop forever.
        if (!read(out, got) || got == 0 || got > count)
            return false;
        out += got;
        count -= got;
    }
    return true;
}

bool IOAbstract::readUntil(const char* delimiter, BaseBuffer* buffer, uint32_t maximumLength)
{
    if (!buffer)
        return false;
    // Cleared before the delimiter is looked at, so the early success for an empty delimiter also
    // leaves an empty buffer.
    buffer->setLength(0);
    if (!delimiter || !*delimiter)
        return true;
    // The suffix is tested before the limit, so a delimiter that ends exactly at maximumLength
    // still succeeds.
    while (!buffer->hasSuffix(delimiter)) {
        if (buffer->length() >= maximumLength)
            return false;
        // Single-byte reads keep the stream from moving past the delimiter; the next read starts
        // right after it.
        uint8_t byte;
        if (!readFully(&byte, 1) || !buffer->appendByte(byte))
            return false;
    }
    return true;
}

bool IOAbstract::copyFrom(IOAbstract* source, uint32_t count)
{
    if (!source)
        return false;
    uint8_t block[1024];
    while (count) {
        uint32_t wanted = std::min<uint32_t>(count, sizeof block);
        uint32_t got = wanted;
        if (!source->read(block, got) || got == 0 || got > wanted)
            return false;
        // When this write fails, the source has already moved past the block.
        if (!write(block, got))
            return false;
        count -= got;
    }
    return true;
}

bool IOAbstract::writeBuffer(const BaseBuffer* buffer)
{
    return buffer && write(buffer->bytes(), buffer->length());
}

bool IOAbstract::writeString(const BaseString* string)
{
    return string && write(string->bytes(), string->length());
}

// ---- formatted fields ------------------------------------------------------------------

bool IOAbstract::writeUnsignedVarint(uint64_t value)
{
    uint8_t bytes[maximumVarintBytes];
    uint32_t n = 0;
    // The loop body runs at least once, so 0 still yields one byte. 300 gives 0x2c with the
    // continuation bit, 0xac, then 0x02.
    do {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        bytes[n++] = value ? byte | 0x80 : byte;
    } while (value);
    return write(bytes, n);
}

bool IOAbstract::readUnsignedVarint(uint64_t& value)
{
    value = 0;
    // The shifts run from 0 to 63, so the tenth byte can add only bit 63.
    for (int i = 0; i < maximumVarintBytes; ++i) {
        uint8_t byte;
        if (!readFully(&byte, 1))
            return false;
        // Bits beyond the 64th (from the tenth byte) are dropped.
        value |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    // Reached when all ten bytes had the continuation bit set; those bytes stay consumed.
    return false;
}

bool IOAbstract::writeValue(int byteOrder, char code, uint64_t bits)
{
    if (code == 'V')
        return writeUnsignedVarint(bits);
    if (code == 'v')
        return writeUnsignedVarint(foldSigned(static_cast<int64_t>(bits)));
    int width = codeWidth(code);
    // This is how unknown characters are ignored: they succeed without touching the stream.
    if (!width)
        return true;
    if (code == 'n')
        bits = 0;
    uint8_t bytes[8];
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> byteShift(byteOrder, width, i));
    return write(bytes, static_cast<uint32_t>(width));
}

bool IOAbstract::readValue(int byteOrder, char code, uint64_t& bits)
{
    if (code == 'V')
        return readUnsignedVarint(bits);
    if (code == 'v') {
        uint64_t folded;
        if (!readUnsignedVarint(folded))
            return false;
        bits = static_cast<uint64_t>(unfoldSigned(folded));
        return true;
    }
    // The loop below only ORs bytes in, so old bits must go first.
    bits = 0;
    int width = codeWidth(code);
    if (!width)
        return true;
    uint8_t bytes[8];
    if (!readFully(bytes, static_cast<uint32_t>(width)))
        return false;
    for (int i = 0; i < width; ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << byteShift(byteOrder, width, i);
    return true;
}

bool IOAbstract::writeFormat(int byteOrder, const char* format, ...)
{
    if (!format)
        return false;
    va_list args;
    va_start(args, format);
    // The value of a code taken from the arguments, as the raw bits writeValue expects.
    auto nextValue = [&args](char code) -> uint64_t {
        // args is captured by reference, so each call moves on the same list that the group code
        // reads. Argument types must match the codes: an 8 needs a 64-bit argument, not a plain
        // int.
        switch (code) {
        case '1': case 'C': case 'c': case '2': case 'S': case 's': case '4': case 'I': case 'i':
            return static_cast<uint32_t>(va_arg(args, int));
        case 'f': {
            // A float passed through ... arrives as a double, so it is narrowed back before its
            // bits are taken.
            auto value = static_cast<float>(va_arg(args, double));
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            return bits;
        }
        case 'F': {
            double value = va_arg(args, double);
            uint64_t bits;
            std::memcpy(&bits, &value, 8);
            return bits;
        }
        case '8': case 'L': case 'l': case 'V': case 'v':
            return va_arg(args, uint64_t);
        default:
            return 0;
        }
    };
    bool ok = true;
    for (const char* p = format; ok && *p; ++p) {
        if (*p != '[') {
            ok = writeValue(byteOrder, *p, nextValue(*p));
            continue;
        }
        int count = va_arg(args, int);
        char element = p[1];
        // A '[' at the end of the format stops the loop with the result so far.
        if (!element)
            break;
        // p now stands on the element code; the closing ']' comes up in the next round as an
        // ignored character.
        ++p;
        if (element == 'n') {
            for (int i = 0; ok && i < count; ++i)
                ok = writeValue(byteOrder, 'n', 0);
            continue;
        }
        const auto* first = va_arg(args, const uint8_t*);
        int width = codeWidth(element);
        // A null address fails even for a count of 0, while a zero or negative count with a valid
        // address writes nothing.
        if (width && !first)
            ok = false;
        for (int i = 0; ok && width && i < count; ++i)
            ok = writeValue(byteOrder, element, loadElement(first + static_cast<std::size_t>(i) * width, width));
    }
    // The loop leaves by ok or break, never by return, so va_end is reached on every path after
    // va_start.
    va_end(args);
    return ok;
}

bool IOAbstract::readFormat(int byteOrder, const char* format, ...)
{
    if (!format)
        return false;
    va_list args;
    va_start(args, format);
    bool ok = true;
    uint64_t bits = 0;
    for (const char* p = format; ok && *p; ++p) {
        char code = *p;
        if (code == 'n') {
            ok = readValue(byteOrder, 'n', bits);
            continue;
        }
        if (code != '[') {
            int width = codeWidth(code);
            // Skipped before va_arg, because an ignored character has no destination and taking
            // one would shift all later arguments.
            if (!width)
                continue;
            void* destination = va_arg(args, void*);
            ok = destination && readValue(byteOrder, code, bits);
            // Stored only after the whole field was read, so a failed field leaves its destination
            // as it was.
            if (ok)
                storeElement(destination, width, bits);
            continue;
        }
        int count = va_arg(args, int);
        char element = p[1];
        if (!element)
            break;
        ++p;
        if (element == 'n') {
            for (int i = 0; ok && i < count; ++i)
                ok = readValue(byteOrder, 'n', bits);
            continue;
        }
        // Taken even when the element code is unknown, which keeps the later arguments in step.
        auto* first = va_arg(args, uint8_t*);
        int width = codeWidth(element);
        if (width && !first)
            ok = false;
        for (int i = 0; ok && width && i < count; ++i) {
            ok = readValue(byteOrder, element, bits);
            if (ok)
                storeElement(first + static_cast<std::size_t>(i) * width, width, bits);
        }
    }
    va_end(args);
    return ok;
}
