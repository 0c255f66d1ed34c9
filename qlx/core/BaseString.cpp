/*
 * Implements a mutable byte string whose text sits in one of three places: inside the object
 * (possibly running on into a tail behind it), in a heap block, or in a literal's constant bytes.
 * When the text is outside the object, the inline bytes hold the block's capacity instead, with 0
 * marking a literal. Mutators first obtain writable storage through reserve or makeWritable, then
 * write the bytes, the length and the terminating zero, and finally clear the stored hash. Methods
 * that derive another string build a new object and leave the receiver alone, though a few return
 * the receiver itself when nothing changes. Lengths and offsets count bytes; the case and
 * diacritics mappings decode UTF-8 characters. The description methods hand the text to a
 * BaseTextWriter with the escapes its format needs.
 */
#include "qlx/core/BaseString.h"

#include <wctype.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseTextWriter.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/BaseTypedDictionary.h"

namespace {

// Counts the terminating zero, so a text of up to 7 bytes fits in the object and 8 bytes is the
// first length that needs a tail or a block.
constexpr uint32_t kInlineCapacity = 8;


uint8_t asciiLower(uint8_t c)
{
    // Bytes of 128 and above pass unchanged, so folding never alters a part of a multi-byte UTF-8
    // character.
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c;
}

bool isAsciiSpace(uint8_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isAsciiLetter(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The integer that sscanf "%lld" reads at the start of a zero-terminated text
// (white space skipped, optional sign, decimal digits; saturating like
// strtoll); 0 when there is no number. Independent of the process locale.
long long scanInteger(const char* text)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (isAsciiSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!isAsciiDigit(*p))
        return 0;
    unsigned long long value = 0;
    // The limit is a magnitude: negative numbers reach one further than positive ones, 2^63
    // against 2^63 - 1.
    const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    bool saturated = false;
    for (; isAsciiDigit(*p); ++p) {
        unsigned digit = *p - '0';
        if (!saturated) {
            // Tested before multiplying, so value * 10 + digit cannot pass the limit. With a
            // positive value of 922337203685477580, a next digit of 7 gives a bound of
            // 922337203685477580 and is taken; an 8 gives 922337203685477579 and saturates. Later
            // digits are then read without effect.
            if (value > (limit - digit) / 10) {
                saturated = true;
                value = limit;
            } else {
                value = value * 10 + digit;
            }
        }
    }
    // The magnitude 2^63 does not fit a positive long long, so the smallest value is written as an
    // expression instead of being cast and negated.
    if (negative)
        return value == 9223372036854775808ull ? static_cast<long long>(-9223372036854775807ll - 1)
                                               : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

// ASCII case-insensitive search; returns the first match or null.
const char* findCaseInsensitive(const char* haystack, uint32_t haystackLength, const char* needle,
                                uint32_t needleLength)
{
    // An empty needle matches at the start, even in an empty haystack.
    if (needleLength == 0)
        return haystack;
    if (needleLength > haystackLength)
        return nullptr;
    for (uint32_t i = 0; i + needleLength <= haystackLength; ++i) {
        uint32_t j = 0;
        while (j < needleLength && asciiLower(static_cast<uint8_t>(haystack[i + j])) ==
                                       asciiLower(static_cast<uint8_t>(needle[j])))
            ++j;
        if (j == needleLength)
            return haystack + i;
    }
    return nullptr;
}

const char* lastByte(const char* bytes, uint32_t length, char c)
{
    // An empty range skips memrchr, so null stands both for no match and for no bytes.
    return length ? static_cast<const char*>(memrchr(bytes, c, length)) : nullptr;
}

// The diacritics table: code points 192 to 255 and their replacements.
constexpr uint8_t kDiacritics[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C',   // 192-199
    'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',   // 200-207
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 215,   // 208-215
    'O', 'U', 'U', 'U', 'U', 'Y', 'P', 'B',   // 216-223
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c',   // 224-231
    'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',   // 232-239
    'o', 'n', 'o', 'o', 'o', 'o', 'o', 247,   // 240-247
    'o', 'u', 'u', 'u', 'u', 'y', 254, 'y',   // 248-255
};

}  // namespace

// ---- construction ---------------------------------------------------------------

BaseString::BaseString() : BaseObject()
{
    resetToEmpty();
}

// Readers make most strings here, so the text goes straight to its final
// place: inline when it fits, else one block of its exact size.
BaseString::BaseString(const char* bytes, int length) : BaseObject()
{
    // A negative length means zero-terminated, and null bytes give an empty text. The heap branch
    // is the only one that sets bytes_, so the shorter case relies on it already pointing at
    // inline_. The block has room for the terminator and at least 16 bytes: 8 bytes of text get
    // 16, 20 bytes get 21.
    uint32_t n = 0;
    if (bytes)
        n = length < 0 ? static_cast<uint32_t>(std::strlen(bytes)) : static_cast<uint32_t>(length);
    if (n >= kInlineCapacity) {
        uint32_t capacity = std::max<uint32_t>(n + 1, 16);
        bytes_ = static_cast<char*>(BaseObjectAllocator::resizeBlock(nullptr, 0, capacity));
        setCapacityWord(capacity);
    }
    if (n)
        std::memcpy(bytes_, bytes, n);
    bytes_[n] = 0;
    length_ = n;
}

// Builds a text that starts in the inline bytes and runs on into extra room allocated behind the
// object. A length of 20 needs 21 bytes with the terminator: 8 inline and 13 in the tail, which
// must have been requested in the allocation, as newWithText does.
BaseString::BaseString(TextInBlock, const char* bytes, uint32_t length) : BaseObject()
{
    recordTail(length + 1 - kInlineCapacity);
    // The member is the object's last 8 bytes and the tail follows it; the
    // address is taken from the object so that no bound of the member
    // applies.
    char* text = reinterpret_cast<char*>(this + 1) - sizeof inline_;
    std::memcpy(text, bytes, length);
    text[length] = 0;
    length_ = length;
}

BaseString* BaseString::newWithText(const char* bytes, uint32_t length)
{
    // Short texts need no tail, and those whose tail would pass kLargestTail take the ordinary
    // constructor with its separate block. The size_t operand keeps length + 1 from wrapping at 32
    // bits, and testing the short case first keeps the subtraction from going below zero.
    if (length < kInlineCapacity || length + std::size_t {1} - kInlineCapacity > kLargestTail)
        return new BaseString(bytes, static_cast<int>(length));
    return new (Tail {length + std::size_t {1} - kInlineCapacity}) BaseString(TextInBlock {}, bytes, length);
}

// Null gives the empty string, since setBytes treats it as no bytes.
BaseString::BaseString(const char* cString) : BaseObject()
{
    resetToEmpty();
    setBytes(cString, -1);
}

// Copies the text even when the other string is a literal, so the copy has its own storage. The
// hash is taken over last because setBytes clears it.
BaseString::BaseString(const BaseString& other) : BaseObject(other)
{
    resetToEmpty();
    setBytes(other.bytes_, static_cast<int>(other.length_));
    hash_ = __atomic_load_n(&other.hash_, __ATOMIC_RELAXED);
}

// Makes an empty string with room for the given number of bytes plus the terminator; the argument
// is a capacity and not a length.
BaseString::BaseString(unsigned int reserveBytes) : BaseObject()
{
    resetToEmpty();
    reserve(reserveBytes);
}

// Points at the literal's bytes without copying them, so these must outlive the string. The
// const_cast holds because mutators move the text to own storage before writing. The capacity word
// must be set to 0 after resetToEmpty, which leaves it non-zero.
BaseString::BaseString(const BaseStringLiteral& literal) : BaseObject()
{
    resetToEmpty();
    bytes_ = const_cast<char*>(literal.bytes);
    length_ = literal.length;
    setCapacityWord(0);
    hash_ = literal.hash;
}

BaseString::~BaseString()
{
    freeHeap();
}

// Needs bytes_ to be valid on entry, because freeHeap looks at it to decide whether there is a
// block to give back.
void BaseString::resetToEmpty()
{
    freeHeap();
    bytes_ = inline_;
    length_ = 0;
    std::memset(inline_, 0, sizeof inline_);
    inline_[1] = 1;  // the capacity word reads non-zero: never a literal
    hash_ = 0;
}

// Gives back a heap block, passing the allocator the size recorded in the capacity word; a
// literal's word is 0, so its bytes are left alone. Afterwards the inline bytes still hold that
// word and not a text, so a caller that keeps the object must rewrite them.
void BaseString::freeHeap()
{
    if (bytes_ == inline_)
        return;
    if (capacityWord() != 0)
        BaseObjectAllocator::resizeBlock(bytes_, capacityWord(), 0);
    bytes_ = inline_;
}

// Null yields an empty string, not null.
BaseString* BaseString::stringWithString(const BaseString* string)
{
    return string ? new (0) BaseString(*string) : new (0) BaseString();
}

BaseString* BaseString::stringWithCString(const char* cString)
{
    return new (0) BaseString(cString);
}

BaseString* BaseString::stringWithLiteral(const BaseStringLiteral& literal)
{
    return new (0) BaseString(literal);
}

// The caller owns the returned reference; entering the string in the table is left to
// constantString.
BaseString* BaseString::internConstant(const BaseStringLiteral& literal)
{
    return new BaseString(literal);
}

BaseTypedDictionary<BaseString>* BaseString::constantsTable()
{
    static std::atomic<BaseTypedDictionary<BaseString>*> table {nullptr};
    return createSingleton(table, [] { return new BaseTypedDictionary<BaseString>(0); });
}

BaseString* BaseString::constantString(const BaseStringLiteral& literal)
{
    BaseTypedDictionary<BaseString>* table = constantsTable();
    // Held over both the lookup and the insertion, so two threads asking for the same text cannot
    // each add a constant.
    BaseCollectionLocker locker(table);
    if (BaseString* existing = table->objectForCStringKey(literal.bytes))
        return existing;
    BaseString* constant = internConstant(literal);
    auto* key = new BaseString(literal.bytes, static_cast<int>(literal.length));
    table->setObjectForKey(constant, key);
    release(key);
    release(constant);  // the table keeps it
    // The pointer is borrowed from the table, which holds the remaining reference after the
    // releases above.
    return constant;
}

// The caller owns the copy; the integer argument has no effect.
BaseString* BaseString::copy(int) const
{
    return new BaseString(*this);
}

BaseString* toBaseObject(const char* const& cString)
{
    return BaseString::stringWithCString(cString);
}

// ---- storage ---------------------------------------------------------------------

uint32_t BaseString::capacityWord() const
{
    uint32_t word;
    std::memcpy(&word, inline_, sizeof word);
    return word;
}

void BaseString::setCapacityWord(uint32_t capacity)
{
    std::memcpy(inline_, &capacity, sizeof capacity);
}

// Inline bytes and tail form one continuous buffer, so a tail of 13 bytes gives 21, terminator
// included.
uint32_t BaseString::inlineCapacity() const
{
    return kInlineCapacity + static_cast<uint32_t>(tailBytes());
}

uint32_t BaseString::capacity() const
{
    return bytes_ == inline_ ? inlineCapacity() : capacityWord();
}

// Moves a literal's text into storage of the string's own and does nothing for other strings. A
// 5-byte literal goes inline, a 12-byte one gets a block of 16 and a 30-byte one a block of 31.
// The text stays the same, so the stored hash remains valid.
void BaseString::makeWritable()
{
    if (!isLiteral())
        return;
    // Remembered first because bytes_ is about to be redirected, and writing inline_ replaces the
    // zero capacity word that marks the literal.
    const char* source = bytes_;
    uint32_t length = length_;
    if (length < kInlineCapacity) {
        std::memcpy(inline_, source, length);
        inline_[length] = 0;
        bytes_ = inline_;
    } else {
        uint32_t capacity = std::max<uint32_t>(length + 1, 16);
        char* block = static_cast<char*>(BaseObjectAllocator::resizeBlock(nullptr, 0, capacity));
        std::memcpy(block, source, length);
        block[length] = 0;
        bytes_ = block;
        setCapacityWord(capacity);
    }
}

void BaseString::reserve(uint32_t n)
{
    // Comes before the capacity test, since a literal's capacity word of 0 describes no writable
    // room. Callers rely on this even when they need no growth.
    makeWritable();
    uint32_t current = capacity();
    // Capacity counts the terminator while n does not, so the capacity must be strictly greater.
    if (current > n)
        return;
    uint32_t capacity = std::max<uint32_t>(n + 1, 16);
    // A growth of less than half the current capacity doubles it, so that many small appends cause
    // few moves; a larger one gets the exact size. From 100, a need of 121 gives 2 * 21 = 42 < 100
    // and so 200, while a need of 161 gives 122 and stays at 161.
    if (length_ != current && 2 * (capacity - current) < current)
        capacity = 2 * current;
    if (bytes_ == inline_) {
        char* block = static_cast<char*>(BaseObjectAllocator::resizeBlock(nullptr, 0, capacity));
        // Takes the whole inline buffer with its tail, and must run before setCapacityWord
        // overwrites the first inline bytes.
        std::memcpy(block, inline_, inlineCapacity());
        bytes_ = block;
    } else {
        bytes_ = static_cast<char*>(BaseObjectAllocator::resizeBlock(bytes_, current, capacity));
    }
    setCapacityWord(capacity);
}

// ---- mutation ----------------------------------------------------------------------

void BaseString::setBytes(const char* bytes, int length)
{
    // A negative length means zero-terminated; null bytes set the empty text.
    uint32_t n = 0;
    if (bytes)
        n = length < 0 ? static_cast<uint32_t>(std::strlen(bytes)) : static_cast<uint32_t>(length);
    // Source and target may overlap here, hence memmove: setting "abcdef" to its own last 3 bytes
    // shifts "def" to the front. The given length must not run past the end of the text.
    if (n && !isLiteral() && pointsIntoText(bytes)) {
        // A part of the string's own text: it fits where it is.
        std::memmove(bytes_, bytes, n);
    } else {
        // Bytes that lie inside the literal itself also come this way. They stay readable after
        // bytes_ is redirected, because the literal's storage is neither moved nor freed.
        if (isLiteral()) {
            // Replacing a literal's whole text: nothing to copy first.
            bytes_ = inline_;
            inline_[0] = 0;
            inline_[1] = 1;
            length_ = 0;
        }
        reserve(n);
        if (n)
            std::memcpy(bytes_, bytes, n);
    }
    length_ = n;
    bytes_[n] = 0;
    invalidateHash();
}

// Setting a string to itself changes nothing, and null empties it. The other string's hash can be
// reused since the texts are now equal, but must be stored after setBytes, which clears it.
void BaseString::setString(const BaseString* other)
{
    if (other == this)
        return;
    if (!other) {
        setBytes("", 0);
        return;
    }
    setBytes(other->bytes_, static_cast<int>(other->length_));
    __atomic_store_n(&hash_, __atomic_load_n(&other->hash_, __ATOMIC_RELAXED), __ATOMIC_RELAXED);
}

// Cuts the text or extends it with zero bytes, and returns the buffer for the caller to fill. Fill
// it before hash() is next called, because writes through the pointer do not clear a stored hash.
// The pointer goes stale once the text moves, for example when it grows.
char* BaseString::setLength(uint32_t length)
{
    reserve(length);
    if (length > length_)
        std::memset(bytes_ + length_, 0, length - length_);
    length_ = length;
    bytes_[length] = 0;
    invalidateHash();
    return bytes_;
}

void BaseString::appendBytes(const char* bytes, int length)
{
    // Null or no bytes returns before anything is touched, so a literal stays a literal and the
    // hash is kept.
    if (!bytes)
        return;
    uint32_t n = length < 0 ? static_cast<uint32_t>(std::strlen(bytes)) : static_cast<uint32_t>(length);
    if (n == 0)
        return;
    if (pointsIntoText(bytes)) {
        // Appending a part of itself: work on a copy, growing may move the text.
        std::string copy(bytes, n);
        reserve(length_ + n);
        std::memcpy(bytes_ + length_, copy.data(), n);
    } else {
        reserve(length_ + n);
        std::memcpy(bytes_ + length_, bytes, n);
    }
    length_ += n;
    bytes_[length_] = 0;
    invalidateHash();
}

void BaseString::appendString(const BaseString* other)
{
    // Appending a string to itself works, as appendBytes notices that the source lies in its own
    // text.
    if (other)
        appendBytes(other->bytes_, static_cast<int>(other->length_));
}

void BaseString::appendCharacter(uint32_t c)
{
    char buffer[6];
    appendBytes(buffer, encodeCharacter(c, buffer));
}

// Writes the UTF-8 form of c without a terminator and returns its length, filling from the last
// byte with six bits each and putting what is left into the lead byte. For 0x20AC the length is 3:
// 0xAC, then 0x82, and the remaining 2 gives 0xE0 | 2 = 0xE2. The 5 and 6 byte forms match what
// nextCharacter decodes.
int BaseString::encodeCharacter(uint32_t c, char buffer[6])
{
    int n;
    if (c < 0x80) {
        buffer[0] = static_cast<char>(c);
        n = 1;
    } else {
        if (c < 0x800)
            n = 2;
        else if (c < 0x10000)
            n = 3;
        else if (c < 0x200000)
            n = 4;
        else if (c < 0x4000000)
            n = 5;
        else
            n = 6;
        for (int i = n - 1; i > 0; --i) {
            buffer[i] = static_cast<char>(0x80 | (c & 0x3F));
            c >>= 6;
        }
        static constexpr uint8_t lead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
        buffer[0] = static_cast<char>(lead[n] | c);
    }
    return n;
}

// Counts bytes, not UTF-8 characters. A count at or above the length empties the text, and the
// capacity is kept.
void BaseString::removeLastCharacters(uint32_t n)
{
    makeWritable();
    length_ = n >= length_ ? 0 : length_ - n;
    bytes_[length_] = 0;
    invalidateHash();
}

// Passes a zero-terminated text on, so a component counts up to its first zero byte. An empty
// component still gets the slash rule: "a" becomes "a/".
void BaseString::appendPathComponent(const BaseString* component)
{
    if (component)
        appendPathComponent(component->length_ ? component->bytes_ : "");
}

// Joins with exactly one slash between the two parts: "a/" and "/b" first lose the receiver's
// slash, "a" and "b" gain one. An empty receiver takes the component as it is, so a relative path
// does not turn absolute.
void BaseString::appendPathComponent(const char* component)
{
    if (!component)
        return;
    if (length_ == 0) {
        appendBytes(component, -1);
        return;
    }
    bool componentSlash = component[0] == '/';
    bool receiverSlash = bytes_[length_ - 1] == '/';
    if (componentSlash && receiverSlash)
        removeLastCharacters(1);
    else if (!componentSlash && !receiverSlash)
        appendBytes("/", 1);
    appendBytes(component, -1);
}

void BaseString::appendJoined(const BaseArray* array, const char* separator)
{
    // Returning here also protects the text already present, since the final step would otherwise
    // cut a separator that was never added.
    if (!array || array->count() == 0)
        return;
    int separatorLength = separator ? static_cast<int>(std::strlen(separator)) : 0;
    // Strings and numbers add their text; an item of another class adds nothing but still gets its
    // separator, so "a", such an item and "b" joined with "," give "a,,b".
    for (BaseObject* item : BaseArray::ConstIterator(array)) {
        if (hasClassName(item, "BaseString"))
            appendString(static_cast<BaseString*>(item));
        else if (hasClassName(item, "BaseNumber"))
            static_cast<BaseNumber*>(item)->appendNumberText(this);
        if (separatorLength)
            appendBytes(separator, separatorLength);
    }
    if (separatorLength)
        removeLastCharacters(static_cast<uint32_t>(separatorLength));
}

// ---- comparison and hashing ----------------------------------------------------

uint32_t BaseString::hash() const
{
    // 0 means not computed yet, so a text that really hashes to 0 is hashed on each call. Relaxed
    // atomics suffice: threads that race here compute the same value from the same text.
    uint32_t h = __atomic_load_n(&hash_, __ATOMIC_RELAXED);
    if (h == 0) {
        h = hashBytes(bytes_, static_cast<int>(length_));
        __atomic_store_n(&hash_, h, __ATOMIC_RELAXED);
    }
    return h;
}

void BaseString::invalidateHash()
{
    __atomic_store_n(&hash_, 0u, __ATOMIC_RELAXED);
}

// The argument must be a non-null BaseString, as it is cast without a check. Length and hash rule
// out most different texts before the bytes are compared, and the hashes computed on the way stay
// stored for later calls.
bool BaseString::isEqual(const BaseObject* other) const
{
    const BaseString* string = static_cast<const BaseString*>(other);
    if (string->length_ != length_)
        return false;
    if (string->hash() != hash())
        return false;
    return std::memcmp(string->bytes_, bytes_, length_) == 0;
}

// Orders by unsigned byte value, with a shorter text before a longer one that starts with it: "ab"
// against "abc" ties over 2 bytes and gives -1. Another class goes to the base comparison.
int BaseString::compare(const BaseObject* other) const
{
    if (!hasClassName(other, "BaseString"))
        return BaseObject::compare(other);
    const BaseString* string = static_cast<const BaseString*>(other);
    uint32_t common = std::min(length_, string->length_);
    int c = std::memcmp(bytes_, string->bytes_, common);
    if (c == 0)
        c = length_ < string->length_ ? -1 : (length_ > string->length_ ? 1 : 0);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Folds ASCII letters only, and any string sorts after null.
int BaseString::caseInsensitiveCompare(const BaseString* other) const
{
    if (!other)
        return 1;
    uint32_t common = std::min(length_, other->length_);
    for (uint32_t i = 0; i < common; ++i) {
        uint8_t a = asciiLower(static_cast<uint8_t>(bytes_[i]));
        uint8_t b = asciiLower(static_cast<uint8_t>(other->bytes_[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return length_ < other->length_ ? -1 : (length_ > other->length_ ? 1 : 0);
}

const char* BaseString::className() const
{
    return "BaseString";
}

// Values beyond 32 bits wrap, not clamp: "4294967297" gives 1. A text too long for 64 bits
// saturates first, so twenty nines give the low half of 2^63 - 1, which is -1.
int BaseString::intValue() const
{
    // sscanf "%d" reads a long and stores its low 32 bits.
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(scanInteger(bytes_))));
}

long long BaseString::longLongValue() const
{
    return scanInteger(bytes_);
}

// ---- search and substrings --------------------------------------------------------

bool BaseString::containsString(const char* string, int options) const
{
    // Bit 0 of the options asks for an ASCII case-insensitive search. An empty text is found in
    // every string, null in none.
    if (!string)
        return false;
    uint32_t n = static_cast<uint32_t>(std::strlen(string));
    if (options & 1)
        return findCaseInsensitive(bytes_, length_, string, n) != nullptr;
    if (n == 0)
        return true;
    return memmem(bytes_, length_, string, n) != nullptr;
}

bool BaseString::hasPrefix(const char* prefix) const
{
    if (!prefix)
        return false;
    std::size_t n = std::strlen(prefix);
    // The length test must come first, as it keeps memcmp inside the text.
    return n <= length_ && std::memcmp(bytes_, prefix, n) == 0;
}

bool BaseString::hasPrefixString(const BaseString* prefix) const
{
    return prefix && prefix->length_ <= length_ && std::memcmp(bytes_, prefix->bytes_, prefix->length_) == 0;
}

bool BaseString::hasSuffix(const char* suffix) const
{
    if (!suffix)
        return false;
    std::size_t n = std::strlen(suffix);
    return n <= length_ && std::memcmp(bytes_ + length_ - n, suffix, n) == 0;
}

bool BaseString::hasSuffixString(const BaseString* suffix, int options) const
{
    if (!suffix || suffix->length_ > length_)
        return false;
    const char* tail = bytes_ + length_ - suffix->length_;
    // Both ranges have the same length, so the search has a single position to try and works as a
    // case-insensitive equality test.
    if (options & 1)
        return findCaseInsensitive(tail, suffix->length_, suffix->bytes_, suffix->length_) == tail;
    return std::memcmp(tail, suffix->bytes_, suffix->length_) == 0;
}

// The result is a byte offset. An empty text is found at 0; null and a missing text both give -1.
int BaseString::indexOf(const char* string) const
{
    if (!string)
        return -1;
    std::size_t n = std::strlen(string);
    if (n == 0)
        return 0;
    const void* found = memmem(bytes_, length_, string, n);
    return found ? static_cast<int>(static_cast<const char*>(found) - bytes_) : -1;
}

// Uses the stored length of the searched string, so zero bytes inside it take part in the match,
// unlike in indexOf.
int BaseString::indexOfString(const BaseString* string) const
{
    if (!string)
        return -1;
    if (string->length_ == 0)
        return 0;
    const void* found = memmem(bytes_, length_, string->bytes_, string->length_);
    return found ? static_cast<int>(static_cast<const char*>(found) - bytes_) : -1;
}

// Clamps both byte offsets to the text, and an end before the begin gives an empty string: on
// "abcdefgh", -3 to 4 yields "abcd" and 5 to 2 yields "".
BaseString* BaseString::substring(int begin, int end) const
{
    int length = static_cast<int>(length_);
    begin = std::clamp(begin, 0, length);
    end = std::clamp(end, 0, length);
    if (end < begin)
        end = begin;
    return new (0) BaseString(bytes_ + begin, end - begin);
}

// Spans from the first opening byte to the last closing one, so "a(b(c)d)e" with '(' and ')' gives
// "b(c)d". A missing, reversed or directly adjacent pair gives an empty string.
BaseString* BaseString::substringBetween(char first, char last) const
{
    const char* start = length_ ? static_cast<const char*>(std::memchr(bytes_, first, length_)) : nullptr;
    const char* stop = lastByte(bytes_, length_, last);
    if (!start || !stop || stop <= start + 1)
        return new (0) BaseString();
    return new (0) BaseString(start + 1, static_cast<int>(stop - start - 1));
}

// Returns the receiver itself when the prefix is absent, so changing the result may change the
// original string.
BaseString* BaseString::stringByRemovingPrefix(const char* prefix)
{
    if (length_ > 0 && hasPrefix(prefix)) {
        std::size_t n = std::strlen(prefix);
        return new (0) BaseString(bytes_ + n, static_cast<int>(length_ - n));
    }
    return this;
}

BaseString* BaseString::stringByReplacingCharacter(char character, char replacement) const
{
    auto* result = new (0) BaseString(bytes_, static_cast<int>(length_));
    // Direct writes are fine because this constructor copied the text and never makes a literal;
    // the hash must then be cleared by hand.
    char* bytes = result->bytes_;
    for (uint32_t i = 0; i < result->length_; ++i) {
        if (bytes[i] == character)
            bytes[i] = replacement;
    }
    result->invalidateHash();
    return result;
}

// Scans left to right and continues behind each match, so inserted text is not searched again:
// replacing "aa" by "b" in "aaa" gives "ba". A null replacement deletes the matches, and a null or
// empty pattern gives a plain copy.
BaseString* BaseString::stringByReplacingOccurrences(const char* pattern, const char* replacement) const
{
    std::size_t patternLength = pattern ? std::strlen(pattern) : 0;
    if (patternLength == 0)
        return new (0) BaseString(bytes_, static_cast<int>(length_));
    // An unsigned argument selects the constructor that reserves room, so the result starts empty;
    // appendBytes grows it if replacements are longer.
    auto* result = new (0) BaseString(length_);
    const char* position = bytes_;
    const char* end = bytes_ + length_;
    while (position < end) {
        const char* found =
            static_cast<const char*>(memmem(position, static_cast<std::size_t>(end - position), pattern, patternLength));
        if (!found)
            break;
        result->appendBytes(position, static_cast<int>(found - position));
        if (replacement)
            result->appendBytes(replacement, -1);
        position = found + patternLength;
    }
    result->appendBytes(position, static_cast<int>(end - position));
    return result;
}

BaseTypedArray<BaseString>* BaseString::componentsSeparatedByString(const char* separator,
                                                                   unsigned int maximumCount) const
{
    auto* result = new (0) BaseTypedArray<BaseString>(1);
    // The array retains the piece, so the reference from new is dropped here and the array stays
    // as its owner.
    auto addPiece = [result](const char* bytes, std::size_t length) {
        auto* piece = new BaseString(bytes, static_cast<int>(length));
        result->addObject(piece);
        release(piece);
    };
    std::size_t separatorLength = separator ? std::strlen(separator) : 0;
    // A null or empty separator, an empty receiver or a maximum of 0 or 1:
    // the whole text as one piece.
    if (separatorLength == 0 || length_ == 0 || maximumCount <= 1) {
        addPiece(bytes_, length_);
        return result;
    }
    const char* position = bytes_;
    const char* end = bytes_ + length_;
    unsigned int cut = 0;
    // The maximum counts pieces, so one less cut is made and the last piece keeps the rest
    // unsplit: "a,b,c" with a maximum of 2 gives "a" and "b,c". The subtraction cannot wrap, as 0
    // was handled above. Neighbouring or trailing separators produce empty pieces.
    while (cut < maximumCount - 1) {
        const char* found = static_cast<const char*>(
            memmem(position, static_cast<std::size_t>(end - position), separator, separatorLength));
        if (!found)
            break;
        addPiece(position, static_cast<std::size_t>(found - position));
        ++cut;
        position = found + separatorLength;
    }
    addPiece(position, static_cast<std::size_t>(end - position));
    return result;
}

// Lets a caller split a string that may be null; null then gives null, not an empty array.
BaseTypedArray<BaseString>* BaseString::componentsSeparatedByString(const BaseString* string, const char* separator,
                                                                   unsigned int maximumCount)
{
    return string ? string->componentsSeparatedByString(separator, maximumCount) : nullptr;
}

BaseString* BaseString::stringByAppendingString(const BaseString* other) const
{
    auto* result = new (0) BaseString(*this);
    result->appendString(other);
    return result;
}

// ---- paths ------------------------------------------------------------------------

BaseString* BaseString::lastPathComponent(int keepExtension) const
{
    // Without the extension the cut is at the last dot of the component: "/usr/lib.so.1" gives
    // "lib.so", and ".profile" gives "". A path that ends in a slash has an empty last component.
    const char* slash = lastByte(bytes_, length_, '/');
    const char* start = slash ? slash + 1 : bytes_;
    uint32_t length = static_cast<uint32_t>(bytes_ + length_ - start);
    if (!keepExtension) {
        if (const char* dot = lastByte(start, length, '.'))
            length = static_cast<uint32_t>(dot - start);
    }
    return new (0) BaseString(start, static_cast<int>(length));
}

BaseString* BaseString::stringByDeletingLastPathComponent() const
{
    // One trailing slash does not count as a separator, so "a/b/" gives "a" just as "a/b" does.
    // With no slash left, or only the one at the start, the result is empty.
    uint32_t length = length_;
    if (length && bytes_[length - 1] == '/')
        --length;
    const char* slash = lastByte(bytes_, length, '/');
    if (!slash)
        return new (0) BaseString();
    return new (0) BaseString(bytes_, static_cast<int>(slash - bytes_));
}

BaseString* BaseString::stringByRemovingTrailingSlash()
{
    if (length_ == 0 || bytes_[length_ - 1] != '/')
        return this;
    // The roots "/" and three-byte forms such as "C:/" keep their slash, since without it they
    // would mean something else. The receiver itself is returned whenever nothing is removed;
    // otherwise a new string lacks just one slash.
    if (length_ == 1 || (length_ == 3 && bytes_[1] == ':'))
        return this;
    return new (0) BaseString(bytes_, static_cast<int>(length_ - 1));
}

BaseString* BaseString::stringByDeletingPathExtension() const
{
    // Only a "." in the last path component starts an extension.
    const char* slash = lastByte(bytes_, length_, '/');
    // Starting the search behind the last slash leaves "dir.d/file" whole, while "dir.d/file.txt"
    // becomes "dir.d/file".
    const char* start = slash ? slash + 1 : bytes_;
    const char* dot = lastByte(start, static_cast<uint32_t>(bytes_ + length_ - start), '.');
    if (!dot)
        return new (0) BaseString(bytes_, static_cast<int>(length_));
    return new (0) BaseString(bytes_, static_cast<int>(dot - bytes_));
}

// Returns what follows the last dot of the last component, without the dot: "a/b.tar.gz" gives
// "gz". A name without a dot and one that ends in a dot both give an empty string.
BaseString* BaseString::pathExtension() const
{
    const char* slash = lastByte(bytes_, length_, '/');
    const char* start = slash ? slash + 1 : bytes_;
    const char* dot = lastByte(start, static_cast<uint32_t>(bytes_ + length_ - start), '.');
    if (!dot)
        return new (0) BaseString();
    return new (0) BaseString(dot + 1, static_cast<int>(bytes_ + length_ - dot - 1));
}

BaseString* BaseString::stringByAppendingPathComponent(const BaseString* component) const
{
    auto* result = new (0) BaseString(*this);
    result->appendPathComponent(component);
    return result;
}

BaseString* BaseString::stringByAppendingPathComponent(const char* component) const
{
    auto* result = new (0) BaseString(*this);
    result->appendPathComponent(component);
    return result;
}

// ---- escapes and character classes -----------------------------------------------

namespace {
void appendPercentEscaped(BaseString* target, uint8_t c)
{
    static constexpr char hex[] = "0123456789abcdef";
    char escape[3] = {'%', hex[c >> 4], hex[c & 15]};
    target->appendBytes(escape, 3);
}

// Shared by both escaping methods; the path variant adds its further characters itself.
bool isUnreservedForEscapes(uint8_t c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '.';
}
}  // namespace

// Works byte by byte, so a multi-byte character becomes one escape per byte: the bytes 0xC3 0xA9
// turn into "%c3%a9". Slashes are escaped as well, as "%2f".
BaseString* BaseString::stringByAddingPercentEscapes() const
{
    auto* result = new (0) BaseString(length_);
    for (uint32_t i = 0; i < length_; ++i) {
        uint8_t c = static_cast<uint8_t>(bytes_[i]);
        if (isUnreservedForEscapes(c))
            result->appendBytes(bytes_ + i, 1);
        else
            appendPercentEscaped(result, c);
    }
    return result;
}

BaseString* BaseString::stringByAddingPathEscapes() const
{
    // The slashes stay, and so do the characters a URI never needs to
    // escape (RFC 3986 "unreserved"): clients that compare such paths as
    // text expect them as they are.
    auto* result = new (0) BaseString(length_);
    uint32_t plain = 0;  // start of the bytes not yet appended
    for (uint32_t i = 0; i < length_; ++i) {
        uint8_t c = static_cast<uint8_t>(bytes_[i]);
        if (c == '/' || c == '-' || c == '_' || c == '~' || isUnreservedForEscapes(c))
            continue;
        // Appends the pending run in one go, then the escape. For "a b" the space at 1 flushes
        // "a", adds "%20" and moves plain to 2, leaving "b" for the append after the loop.
        result->appendBytes(bytes_ + plain, static_cast<int>(i - plain));
        appendPercentEscaped(result, c);
        plain = i + 1;
    }
    result->appendBytes(bytes_ + plain, static_cast<int>(length_ - plain));
    return result;
}

BaseString* BaseString::stringByRemovingPercentEscapes() const
{
    std::string text(bytes_, length_);
    // Must happen before decoding, so that a plus sign written as "%2B" survives while a bare one
    // becomes a space.
    std::replace(text.begin(), text.end(), '+', ' ');
    auto* result = new (0) BaseString(length_);
    std::size_t percent = text.find('%');
    result->appendBytes(text.data(), static_cast<int>(percent == std::string::npos ? text.size() : percent));
    while (percent != std::string::npos) {
        // Each piece runs from behind one percent sign to the next. "%41bc" has the piece "41bc":
        // "41" becomes 'A' and "bc" is copied.
        std::size_t pieceStart = percent + 1;
        std::size_t next = text.find('%', pieceStart);
        std::size_t pieceEnd = next == std::string::npos ? text.size() : next;
        std::size_t pieceLength = pieceEnd - pieceStart;
        // The first two bytes read as a hexadecimal number (the system
        // library's conversion: 0 when there is none).
        char hex[3] = {0, 0, 0};
        // At most two bytes are copied, so the third stays zero and ends the number; a shorter
        // piece at the end of the text is read as far as it goes.
        std::memcpy(hex, text.data() + pieceStart, std::min<std::size_t>(pieceLength, 2));
        long value = strtol_l(hex, nullptr, 16, baseCLocale());
        // A value of 0, from "%00" or from bytes that are not hexadecimal, adds nothing, yet the
        // two bytes are still skipped below.
        if (value != 0) {
            char byte = static_cast<char>(value);
            result->appendBytes(&byte, 1);
        }
        if (pieceLength > 2)
            result->appendBytes(text.data() + pieceStart + 2, static_cast<int>(pieceLength - 2));
        percent = next;
    }
    return result;
}

// Reads the receiver and writes to a separate result, so an ampersand it inserts is not escaped
// again; one already in the text is, and "&lt;" becomes "&amp;lt;".
BaseString* BaseString::stringByEscapingXMLEntities() const
{
    auto* result = new (0) BaseString(length_);
    for (uint32_t i = 0; i < length_; ++i) {
        switch (bytes_[i]) {
        case '&': result->appendBytes("&amp;", 5); break;
        case '\'': result->appendBytes("&apos;", 6); break;
        case '>': result->appendBytes("&gt;", 4); break;
        case '<': result->appendBytes("&lt;", 4); break;
        case '"': result->appendBytes("&quot;", 6); break;
        default: result->appendBytes(bytes_ + i, 1); break;
        }
    }
    return result;
}

// A byte of 128 or above makes the answer false even after a special character was seen, so the
// loop cannot stop at the first special one. Quotes do not count as special here.
bool BaseString::containsXMLSpecialCharacters() const
{
    bool special = false;
    for (uint32_t i = 0; i < length_; ++i) {
        uint8_t c = static_cast<uint8_t>(bytes_[i]);
        if (c >= 128)
            return false;
        if (c == '&' || c == '<' || c == '>' || c == 31 || c == 127)
            special = true;
    }
    return special;
}

bool BaseString::isASCII() const
{
    // An empty string counts as ASCII, since no byte speaks against it.
    for (uint32_t i = 0; i < length_; ++i) {
        if (static_cast<uint8_t>(bytes_[i]) & 0x80)
            return false;
    }
    return true;
}

// Decides in appendKeyDescription whether a key may be written without brackets and quotes. It
// needs at least one byte, and a digit may not come first.
bool BaseString::isIdentifier() const
{
    if (length_ == 0)
        return false;
    uint8_t first = static_cast<uint8_t>(bytes_[0]);
    if (!isAsciiLetter(first) && first != '_')
        return false;
    for (uint32_t i = 1; i < length_; ++i) {
        uint8_t c = static_cast<uint8_t>(bytes_[i]);
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_')
            return false;
    }
    return true;
}

// ---- UTF-8 and case -------------------------------------------------------------

uint32_t BaseString::nextCharacter(uint32_t& index) const
{
    // Returns the character at index and moves index behind it. At the end or on a malformed
    // sequence it returns 0 and leaves index in place; a zero byte in the text also returns 0 but
    // advances. A loop must therefore stop at 0 and not wait for index to reach the length.
    if (index >= length_)
        return 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes_) + index;
    uint8_t first = p[0];
    if (first < 0x80) {
        ++index;
        return first;
    }
    if (first < 0xC0)
        return 0;  // a continuation byte cannot begin a character
    int sequenceLength = 0;
    // The number of leading one bits in the first byte is the length of the sequence: 0xE2 is
    // 11100010 and gives 3.
    for (uint8_t mask = 0x80; first & mask; mask >>= 1)
        ++sequenceLength;
    if (sequenceLength > 6)
        return 0;  // 0xFE and 0xFF
    // A sequence cut off by the end of the text is refused before its later bytes are read.
    if (index + static_cast<uint32_t>(sequenceLength) > length_)
        return 0;
    // The mask leaves the value bits of the first byte. For 0xC3 0xA9 it is 0x1F, giving 3, and
    // the loop then makes 3 * 64 + 0x29 = 233.
    uint32_t valueBits = first & (0x7Fu >> sequenceLength);
    uint32_t codePoint = valueBits;
    for (int i = 1; i < sequenceLength; ++i) {
        uint8_t c = p[i];
        if (c < 0x80 || c > 0xBF)
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3Fu);
    }
    // Over-long: no value bits in the first byte and the second byte's six
    // bits below 256 / 2^length.
    if (valueBits == 0 && (p[1] & 0x3Fu) < (256u >> sequenceLength))
        return 0;
    index += static_cast<uint32_t>(sequenceLength);
    return codePoint;
}

namespace {
// Applies map to each decoded character and encodes the result again. It ends at the first 0 from
// nextCharacter, so the result covers the text up to its end, a zero byte or a malformed sequence.
// A mapped character may take a different number of bytes; the buffer grows as needed.
template <class Map>
BaseString* mapCharacters(const BaseString* source, Map map)
{
    auto* result = new (0) BaseString(source->length());
    uint32_t index = 0;
    while (uint32_t c = source->nextCharacter(index))
        result->appendCharacter(map(c));
    return result;
}
}  // namespace

// The locale is passed explicitly, so the process locale has no influence on the mapping.
BaseString* BaseString::lowercaseString() const
{
    return mapCharacters(this, [](uint32_t c) { return static_cast<uint32_t>(towlower_l(c, baseCLocale())); });
}

BaseString* BaseString::uppercaseString() const
{
    return mapCharacters(this, [](uint32_t c) { return static_cast<uint32_t>(towupper_l(c, baseCLocale())); });
}

BaseString* BaseString::stringByRemovingDiacritics() const
{
    // Looks up code points, not bytes: 233 reads entry 41, which is 'e'. Characters outside 192 to
    // 255 stay as they are.
    return mapCharacters(this, [](uint32_t c) { return (c >= 192 && c <= 255) ? kDiacritics[c - 192] : c; });
}

// ---- description formats -----------------------------------------------------------

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The bytes a quoted text escapes: control bytes, the double quote and the
// backslash.
constexpr std::array<bool, 256> kQuotedEscapes = [] {
    // Filled at compile time. nextEscapedByte tests the same set with word arithmetic, so a change
    // here must be made there as well.
    std::array<bool, 256> escapes {};
    for (int c = 0; c < 32; ++c)
        escapes[c] = true;
    escapes['"'] = escapes['\\'] = true;
    return escapes;
}();

// The index of the first byte at or after `from` that a quoted text escapes,
// or the size. Eight bytes are tested at a time: a byte below 0x20, a double
// quote or a backslash sets the high bit of its lane, and the lowest lane set
// is exact (a borrow only reaches lanes above it).
size_t nextEscapedByte(std::string_view text, size_t from)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // Sets the high bit of each lane that is zero. XOR with a repeated character turns the lanes
    // equal to it into zero, which makes this a search for that character.
    auto zeroLanes = [](uint64_t word) { return (word - kOnes) & ~word & kHighs; };
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        // memcpy allows a read at any address, while the loop condition keeps all eight bytes
        // inside the text.
        std::memcpy(&word, text.data() + i, sizeof word);
        // Subtracting 0x20 sets the high bit for smaller bytes, such as 0x0A giving 0xEA. The
        // ~word factor drops bytes that had the bit already, so UTF-8 bytes of 0x80 and above are
        // not reported.
        uint64_t lanes = ((word - kOnes * 0x20) & ~word & kHighs) | zeroLanes(word ^ (kOnes * '"')) |
                         zeroLanes(word ^ (kOnes * '\\'));
        // Taking the lowest lane as the first byte relies on little-endian order. A lowest set bit
        // of 23 gives 23 / 8 = 2, the third byte of the word.
        if (lanes)
            return i + static_cast<size_t>(std::countr_zero(lanes) / 8);
    }
    // The last bytes, fewer than eight, are looked up one at a time.
    while (i < text.size() && !kQuotedEscapes[static_cast<uint8_t>(text[i])])
        ++i;
    return i;
}

// JSON and the quoted property list: in double quotes, with the usual escapes;
// the other control bytes as "\u%04X" (JSON) or "\%03d" (quoted property list).
void appendQuotedText(BaseTextWriter& writer, std::string_view text, bool json)
{
    // Also the starting point of the slow path below, so the plain beginning of the text is not
    // scanned twice.
    size_t escaped = nextEscapedByte(text, 0);
    if (escaped == text.size()) {
        // Most texts: one room, no escape.
        char* target = writer.room(text.size() + 2);
        *target++ = '"';
        BaseTextWriter::copyBytes(target, text.data(), text.size());
        target += text.size();
        *target++ = '"';
        writer.commit(target);
        return;
    }
    writer.append('"');
    size_t plainStart = 0;
    // Each round writes the plain run before the escaped byte, then its escape. For a"b it writes
    // a, then \", and sets plainStart to 2; the b follows after the loop.
    for (size_t i = escaped; i < text.size(); i = nextEscapedByte(text, i + 1)) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        writer.append(text.substr(plainStart, i - plainStart));
        plainStart = i + 1;
        switch (c) {
        case 8: writer.append("\\b"); break;
        case 9: writer.append("\\t"); break;
        case 10: writer.append("\\n"); break;
        case 13: writer.append("\\r"); break;
        case '"': writer.append("\\\""); break;
        case '\\': writer.append("\\\\"); break;
        default:
            if (json) {
                const char unicode[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 15]};
                writer.append(std::string_view(unicode, sizeof unicode));
            } else {
                const char decimal[4] = {'\\', static_cast<char>('0' + c / 100), static_cast<char>('0' + c / 10 % 10),
                                         static_cast<char>('0' + c % 10)};
                writer.append(std::string_view(decimal, sizeof decimal));
            }
            break;
        }
    }
    writer.append(text.substr(plainStart));
    writer.append('"');
}

// The XML property list: the markup characters as entities so that the
// document stays well-formed, and line breaks as character references so that
// the indentation of nested items cannot change the text (and an XML reader
// does not turn "\r" into "\n").
void appendXMLText(BaseTextWriter& writer, std::string_view text)
{
    size_t plainStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\n': entity = "&#10;"; break;
        case '\r': entity = "&#13;"; break;
        // Continues the for loop, so an ordinary byte stays in the pending run and is written with
        // it later.
        default: continue;
        }
        writer.append(text.substr(plainStart, i - plainStart));
        writer.append(entity);
        plainStart = i + 1;
    }
    writer.append(text.substr(plainStart));
}
}  // namespace

BaseString* BaseString::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void BaseString::appendDescription(BaseTextWriter& writer) const
{
    // The header goes out before the text in every format; key descriptions leave it out.
    writer.appendHeader(this, -1, nullptr);
    switch (writer.format()) {
    case BaseFormatJSON: appendQuotedText(writer, view(), true); break;
    case BaseFormatQuotedPropertyList: appendQuotedText(writer, view(), false); break;
    case BaseFormatXMLPropertyList:
        writer.append("<string>");
        appendXMLText(writer, view());
        writer.append("</string>");
        break;
    // Raw and default output pass the text to appendLines without the escaping helpers; the
    // default merely puts quotes around it.
    case BaseFormatRaw: writer.appendLines(view()); break;
    default:
        writer.append('"');
        writer.appendLines(view());
        writer.append('"');
        break;
    }
}

// Runs appendKeyDescription on a writer of its own and returns the finished text.
BaseString* BaseString::keyDescription(uint32_t formatWord) const
{
    BaseTextWriter writer(formatWord);
    appendKeyDescription(writer);
    return writer.takeString();
}

void BaseString::appendKeyDescription(BaseTextWriter& writer) const
{
    switch (writer.format()) {
    case BaseFormatJSON: appendQuotedText(writer, view(), true); break;
    case BaseFormatQuotedPropertyList:
        // An identifier stands bare, while any other key is quoted inside brackets: name stays
        // name, and two words becomes ["two words"].
        if (isIdentifier()) {
            writer.append(view());
        } else {
            writer.append('[');
            appendQuotedText(writer, view(), false);
            writer.append(']');
        }
        break;
    case BaseFormatXMLPropertyList:
        writer.append("<key>");
        appendXMLText(writer, view());
        writer.append("</key>");
        break;
    default: writer.appendLines(view()); break;
    }
}

BaseString* BaseString::stringByJoiningDescriptions(const BaseArray* items, const char* open, const char* close,
                                                    const char* separator)
{
    // A null open or close adds nothing, because appendBytes ignores null. With no items the
    // result is just open followed by close.
    auto* text = new (0) BaseString();
    text->appendBytes(open, -1);
    text->appendJoined(items, separator);
    text->appendBytes(close, -1);
    return text;
}
