/*
 * Holds bytes in one growable heap block and serves them as a stream, a searchable text and a
 * source of derived buffers. Data added through write, appendByte, readFile or the replacing
 * functions passes through appendBytes, which asks reserve for room; reserve chooses the new size
 * and resizeBlock obtains it. setLength sizes the block by its own rule and calls resizeBlock
 * directly. The operations share the length and the read position: reading moves only the
 * position, appending only the length, and a cut pulls the position back. Changes of length also
 * renew the 0 behind the data, on which the strstr search in copyBetweenDelimiters depends.
 */
#include "qlx/io/BaseBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/AtomicFileWriter.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr uint32_t initialCapacity = 256;
// The capacity is kept in 32 bits and counts the terminator, so the longest content is UINT32_MAX
// - 1 bytes.
constexpr uint64_t largestBlock = UINT32_MAX;

// Appends n bytes; appending nothing always succeeds.
bool appendSome(BaseBuffer* buffer, const void* bytes, uint32_t n)
{
    // The test of n has to come first: appendBytes answers an empty append with the current
    // length, which is 0 for an empty buffer and would look like a failure.
    return n == 0 || buffer->appendBytes(bytes, n) != 0;
}

}  // namespace

// ---- construction -------------------------------------------------------------------

BaseBuffer::BaseBuffer()
{
    data_ = static_cast<char*>(std::calloc(initialCapacity, 1));
    if (data_)
        capacity_ = initialCapacity;
}

BaseBuffer::BaseBuffer(uint32_t capacity)
{
    // Added in 64 bits because UINT32_MAX + 1 would wrap to 0 in 32; here it becomes 4294967296
    // and is refused below, leaving no block.
    uint64_t size = static_cast<uint64_t>(capacity) + 1;
    if (size <= largestBlock && (data_ = static_cast<char*>(std::calloc(size, 1))))
        capacity_ = static_cast<uint32_t>(size);
}

BaseBuffer::BaseBuffer(const void* bytes, uint32_t count)
{
    if (!bytes)
        count = 0;
    uint64_t size = static_cast<uint64_t>(count) + 1;
    if (size > largestBlock || !(data_ = static_cast<char*>(std::malloc(size))))
        return;
    capacity_ = static_cast<uint32_t>(size);
    if (count)
        std::memcpy(data_, bytes, count);
    // malloc does not clear the block, so the terminator is written by hand, also when count is 0.
    data_[count] = 0;
    length_ = count;
}

BaseBuffer::~BaseBuffer()
{
    std::free(data_);
}

bool BaseBuffer::resizeBlock(uint64_t size)
{
    // With no block yet, realloc on a null pointer acts as malloc, which is how a buffer whose
    // first allocation failed gets one later. The callers pass a size above 0.
    if (size > largestBlock)
        return false;
    // On failure realloc leaves the old block, and with it the data, in place.
    void* block = std::realloc(data_, size);
    if (!block)
        return false;
    data_ = static_cast<char*>(block);
    capacity_ = static_cast<uint32_t>(size);
    return true;
}

bool BaseBuffer::reserve(uint64_t needed)
{
    if (needed <= capacity_)
        return true;
    if (needed > largestBlock)
        return false;
    // Capacity 256 with 301 bytes needed grows to 512, and capacity 4096 with 14001 needed grows
    // to 14001. The doubling is done in 64 bits and then capped, so a block above half the limit
    // can still grow.
    uint64_t grown = std::max({needed, static_cast<uint64_t>(capacity_) * 2, static_cast<uint64_t>(initialCapacity)});
    return resizeBlock(std::min(grown, largestBlock));
}

// ---- stream operations ----------------------------------------------------------------

bool BaseBuffer::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    // The subtraction cannot wrap because the position stays within the length. With 4 bytes left
    // and 16 wanted, the call delivers 4 and stores 4 in count; the next one stores 0 and returns
    // false.
    uint32_t n = std::min(count, length_ - position_);
    if (n)
        std::memcpy(destination, data_ + position_, n);
    position_ += n;
    count = n;
    return n != 0;
}

bool BaseBuffer::write(const void* source, uint32_t count)
{
    if (count == 0)
        return true;
    if (!source)
        return false;
    if (!overwrite_)
        return appendBytes(source, count) != 0;
    // With "abcd", position 2 and "XYZ", two bytes replace "cd", the third is appended, and the
    // position ends at 5, the new length.
    uint32_t over = std::min(count, length_ - position_);
    if (over)
        std::memmove(data_ + position_, source, over);
    position_ += over;
    if (over == count)
        return true;
    if (!appendBytes(static_cast<const char*>(source) + over, count - over))
        return false;
    position_ = length_;
    return true;
}

int64_t BaseBuffer::tell()
{
    return position_;
}

bool BaseBuffer::seek(int64_t position)
{
    if (position < 0 || position > length_)
        return false;
    position_ = static_cast<uint32_t>(position);
    return true;
}

int64_t BaseBuffer::size()
{
    return length_;
}

// ---- BaseObject ---------------------------------------------------------------------------

bool BaseBuffer::isEqual(const BaseObject* other) const
{
    // The cast is not checked, so other has to point to a BaseBuffer. Position, capacity and write
    // mode take no part in the comparison.
    const auto* buffer = static_cast<const BaseBuffer*>(other);
    return buffer->length_ == length_ && (length_ == 0 || std::memcmp(buffer->data_, data_, length_) == 0);
}

const char* BaseBuffer::className() const
{
    return "BaseBuffer";
}

BaseBuffer* BaseBuffer::copy(int) const
{
    // Even an empty source yields a block of one byte, so a null data_ here means that the
    // allocation failed. The copy starts at position 0 in append mode.
    auto* result = new BaseBuffer(data_, length_);
    if (!result->data_) {
        release(result);
        return nullptr;
    }
    return result;
}

BaseString* BaseBuffer::toString(uint32_t formatWord) const
{
    BaseString* text;
    switch (formatWord & BaseFormatMask) {
    case BaseFormatDebug: text = hexDump(length_); break;
    case BaseFormatXMLPropertyList:
        text = BaseString::stringWithFormat("<data>%S</data>", hexDump(length_));
        break;
    case BaseFormatJSON:
    case BaseFormatQuotedPropertyList:
    case BaseFormatRaw: {
        // Only the format bits go on to the string; the full word goes to describeHeader below, so
        // header flags are applied there and not twice.
        BaseString bytes(data_, static_cast<int>(length_));
        text = bytes.toString(formatWord & BaseFormatMask);
        break;
    }
    default: text = new (0) BaseString(); break;
    }
    return describeHeader(this, formatWord, text, static_cast<int>(length_), nullptr);
}

// ---- own operations -------------------------------------------------------------------------

uint32_t BaseBuffer::appendBytes(const void* bytes, uint32_t count)
{
    if (count == 0)
        return length_;
    if (!bytes)
        return 0;
    const char* source = static_cast<const char*>(bytes);
    // Appending a part of itself: growing may move the block under the source.
    auto address = reinterpret_cast<std::uintptr_t>(source);
    // Compared as integers, since ordering pointers into different objects has no defined result.
    auto begin = reinterpret_cast<std::uintptr_t>(data_);
    bool inside = data_ && address >= begin && address < begin + capacity_;
    std::size_t offset = inside ? address - begin : 0;
    // The sum is made in 64 bits: 3 bytes held, UINT32_MAX - 2 more and the terminator would wrap
    // to 1 in 32 bits and seem to fit.
    if (!reserve(static_cast<uint64_t>(length_) + count + 1))
        return 0;
    // After realloc the old address may be freed, so the source is found again from its offset in
    // the new block.
    if (inside)
        source = data_ + offset;
    std::memmove(data_ + length_, source, count);
    length_ += count;
    data_[length_] = 0;
    return length_;
}

BaseBuffer* BaseBuffer::appendByte(uint8_t byte)
{
    return appendBytes(&byte, 1) ? this : nullptr;
}

bool BaseBuffer::setLength(uint32_t length)
{
    if (length == 0) {
        // A buffer emptied after a large content gives its memory back.
        if (capacity_ != initialCapacity) {
            // The new block is obtained before the old one is freed. If that fails, the old block
            // stays in use and emptying still succeeds.
            if (char* fresh = static_cast<char*>(std::calloc(initialCapacity, 1))) {
                std::free(data_);
                data_ = fresh;
                capacity_ = initialCapacity;
            }
        }
        if (data_)
            data_[0] = 0;
    } else if (length < length_) {
        // A cut keeps the block, and the bytes behind the new terminator stay in it until they are
        // overwritten or cleared.
        data_[length] = 0;
    } else {
        uint64_t needed = static_cast<uint64_t>(length) + 1;
        if (capacity_ < needed && !resizeBlock(needed))
            return false;
        // Clears up to the end of the block, not just the new length: realloc leaves added bytes
        // undefined, a cut leaves old ones, and the new terminator lies in this range too.
        std::memset(data_ + length_, 0, capacity_ - length_);
    }
    length_ = length;
    // read and write subtract the position from the length unsigned, so a position left beyond a
    // cut would make them run past the data.
    position_ = std::min(position_, length);
    return true;
}

bool BaseBuffer::hasPrefix(const char* text) const
{
    if (!text)
        return false;
    std::size_t n = std::strlen(text);
    return n <= length_ && (n == 0 || std::memcmp(data_, text, n) == 0);
}

bool BaseBuffer::hasSuffix(const char* text) const
{
    if (!text)
        return false;
    std::size_t n = std::strlen(text);
    return n <= length_ && (n == 0 || std::memcmp(data_ + length_ - n, text, n) == 0);
}

bool BaseBuffer::lastIndexOfBytes(const void* pattern, uint32_t patternLength, uint32_t* index) const
{
    if (!pattern || patternLength == 0 || patternLength > length_)
        return false;
    const char* p = static_cast<const char*>(pattern);
    // Runs from the last possible start down to 0; the decrement inside the condition lets an
    // unsigned i stop there. For "abab" and "ab", i starts at 3 and is tested as 2, where it
    // matches.
    for (uint32_t i = length_ - patternLength + 1; i-- > 0;) {
        if (data_[i] == p[0] && std::memcmp(data_ + i, p, patternLength) == 0) {
            if (index)
                *index = i;
            return true;
        }
    }
    return false;
}

bool BaseBuffer::containsString(const char* text) const
{
    return text && lastIndexOfBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

void BaseBuffer::copyBetweenDelimiters(const char* delimiter, char* destination, uint32_t& capacity,
                                       uint32_t start) const
{
    const char* from = nullptr;
    uint32_t copied = 0;
    if (data_ && delimiter && start < length_) {
        // strstr stops at the first 0 byte, so delimiters behind a NUL inside the data are not
        // seen.
        if (const char* first = std::strstr(data_ + start, delimiter)) {
            from = first + std::strlen(delimiter);
            // Without a closing delimiter nothing is copied. For name="file.txt" and capacity 4,
            // the 8 bytes between the quotes are limited to 3, giving "fil" and its terminator.
            if (const char* second = std::strstr(from, delimiter))
                copied = std::min(static_cast<uint32_t>(second - from), capacity ? capacity - 1 : 0);
        }
    }
    if (destination && capacity) {
        if (copied)
            std::memcpy(destination, from, copied);
        destination[copied] = 0;
    }
    capacity = copied;
}

bool BaseBuffer::flushToFile(std::FILE* file, uint32_t count)
{
    uint32_t n = std::min(length_, count);
    // Without a file the bytes count as written, so they are simply dropped from the front.
    uint32_t written = n;
    if (file && n)
        written = static_cast<uint32_t>(std::fwrite(data_, 1, n, file));
    // Only what reached the file leaves the buffer.
    if (written) {
        std::memmove(data_, data_ + written, length_ - written);
        setLength(length_ - written);
    }
    return written == n;
}

uint32_t BaseBuffer::byteSum() const
{
    uint32_t sum = 0;
    // The cast matters where plain char is signed: 0xff would otherwise add -1 instead of 255.
    for (uint32_t i = 0; i < length_; ++i)
        sum += static_cast<uint8_t>(data_[i]);
    return sum;
}

bool BaseBuffer::readFile(const BaseString* path)
{
    if (!path)
        return false;
    std::FILE* file = std::fopen(path->cString(), "rbe");
    if (!file)
        return false;
    char block[1024];
    bool ok = true;
    std::size_t n;
    // n is above 0 inside the loop, so a 0 from appendBytes can only mean that growing failed.
    while (ok && (n = std::fread(block, 1, sizeof block, file)) > 0)
        ok = appendBytes(block, static_cast<uint32_t>(n)) != 0;
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    // Blocks appended before an error remain in the buffer.
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool BaseBuffer::writeToFile(const BaseString* path, uint32_t) const
{
    if (!path || path->isEmpty())
        return false;
    // As a file created by the C library would be: 0666 less the umask, and
    // a file replaced keeps its permissions.
    AtomicFileWriter file(path->cString(), AtomicFileWriter::Permissions::forNewFile(0666));
    return file.write(data_, length_) && file.commit();
}

BaseBuffer* BaseBuffer::bufferByReplacingRange(uint32_t start, uint32_t count, const void* bytes,
                                               uint32_t byteCount) const
{
    if (start >= length_)
        return nullptr;
    auto* result = new (0) BaseBuffer();
    // Kept in 64 bits so that a huge count means "to the end" instead of wrapping to a place
    // inside the data.
    uint64_t tail = static_cast<uint64_t>(start) + count;
    bool ok = appendSome(result, data_, start) && appendSome(result, bytes, byteCount) &&
              (tail >= length_ || appendSome(result, data_ + tail, static_cast<uint32_t>(length_ - tail)));
    // The pool owns the result, so on failure it is left to the pool, unlike in copy, where the
    // caller would own it and it is released.
    return ok ? result : nullptr;
}

BaseBuffer* BaseBuffer::bufferByReplacingOccurrences(const void* pattern, uint32_t patternLength,
                                                     const void* replacement, uint32_t replacementLength) const
{
    auto* result = new (0) BaseBuffer();
    const char* p = static_cast<const char*>(pattern);
    uint32_t segment = 0;
    bool ok = true;
    if (p && patternLength) {
        uint32_t i = 0;
        // i never passes the length, so the subtraction cannot wrap. segment marks the first byte
        // not yet copied: for "aaa" with "aa" replaced by "b", the match at 0 moves both to 2, the
        // loop ends with one byte left, and the tail "a" completes "ba".
        while (ok && length_ - i >= patternLength) {
            if (data_[i] == p[0] && std::memcmp(data_ + i, p, patternLength) == 0) {
                ok = appendSome(result, data_ + segment, i - segment) &&
                     appendSome(result, replacement, replacementLength);
                i += patternLength;
                segment = i;
            } else {
                ++i;
            }
        }
    }
    ok = ok && appendSome(result, data_ + segment, length_ - segment);
    return ok ? result : nullptr;
}

BaseString* BaseBuffer::hexDump(uint32_t count) const
{
    count = std::min(count, length_);
    static constexpr char kDigits[] = "0123456789abcdef";
    // An upper bound of the text. For 17 bytes it is 9 + 51 + 6 + 2 = 68, one more than the 67
    // characters written.
    auto* text = new (0) BaseString(9 + count * 3 + (count / 16 + 1) * 3 + 2);
    text->appendBytes("BUFFER (", 8);
    for (uint32_t i = 0; i < count; ++i) {
        if (i % 16 == 0)
            text->appendBytes("\n  ", 3);
        auto byte = static_cast<uint8_t>(data_[i]);
        // The byte was made unsigned above because a negative char would index outside the digits.
        // 0xab gives indexes 10 and 11, thus "ab".
        const char hex[3] = {kDigits[byte >> 4], kDigits[byte & 15], ' '};
        text->appendBytes(hex, 3);
    }
    text->appendBytes(")\n", 2);
    return text;
}
