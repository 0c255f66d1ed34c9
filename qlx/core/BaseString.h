// BaseString, the text value of the base library.
//
// A mutable byte string (UTF-8 in practice, always followed by a terminating
// NUL) with an 8-byte inline buffer, a cached hash and constant literals used
// in place until written (copy on write).
//
// Plain constructors give a string owned by its creator; the static factories
// and every `stringBy...` result are new strings owned by the current pool
// (allocated with hint 0), unless said otherwise.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseBuffer;
template <class T>
class BaseTypedArray;
template <class T>
class BaseTypedDictionary;
class BaseTextWriter;

// A literal record: a zero-terminated string literal of the program, its
// length and its hash (0 for literals of 32 bytes or more: computed on use).
struct BaseStringLiteral {
    const char* bytes;
    uint32_t length;
    uint32_t hash;
};

class BaseString : public BaseObject {
public:
    // ---- construction -------------------------------------------------------
    // Empty (inline).
    BaseString();
    // From bytes and a length (-1: up to the first NUL). Null bytes give empty.
    BaseString(const char* bytes, int length);
    // From a zero-terminated string (null gives empty).
    explicit BaseString(const char* cString);
    // A copy: bytes copied, hash taken over.
    BaseString(const BaseString& other);
    // Empty with room reserved for n bytes.
    explicit BaseString(unsigned int reserve);
    // A new string owned by the caller, its text in the string's own block:
    // one allocation instead of two, for readers. It changes like any other.
    static BaseString* newWithText(const char* bytes, uint32_t length);
    // A literal: points at the literal's bytes (not owned), with its hash.
    explicit BaseString(const BaseStringLiteral& literal);
    ~BaseString() override;

    BaseString& operator=(const BaseString&) = delete;

    // Puts a just-built string into the empty inline state.
    void resetToEmpty();

    // Factories: new strings owned by the current pool.
    static BaseString* stringWithString(const BaseString* string);
    static BaseString* stringWithCString(const char* cString);
    // A new string pointing at the literal's bytes, capacity word 0.
    static BaseString* stringWithLiteral(const BaseStringLiteral& literal);
    // The interned constant for the literal: one shared string per text,
    // living as long as the constants table (the process).
    static BaseString* constantString(const BaseStringLiteral& literal);
    // A new non-owning string on the literal's bytes with its hash (owned by
    // the caller).
    static BaseString* internConstant(const BaseStringLiteral& literal);
    // The process-wide table of interned constants (a singleton).
    static BaseTypedDictionary<BaseString>* constantsTable();

    // The literal record of a string literal; the hash is filled in for
    // literals below 32 bytes (at compile time in constant
    // expressions, e.g. through the `_lit` suffix below).
    template <std::size_t N>
    static constexpr BaseStringLiteral literal(const char (&text)[N])
    {
        return BaseStringLiteral {text, static_cast<uint32_t>(N - 1),
                                  N - 1 < 32 ? hashBytes(text, static_cast<int>(N - 1)) : 0u};
    }
    // A new pool-owned string on a literal: BaseString::fromLiteral("abc").
    template <std::size_t N>
    static BaseString* fromLiteral(const char (&text)[N])
    {
        return stringWithLiteral(literal(text));
    }
    template <std::size_t N>
    static BaseString* constantString(const char (&text)[N])
    {
        return constantString(literal(text));
    }

    // A new string owned by the caller with the same bytes and hash.
    BaseString* copy(int depth) const override;

    // ---- access ---------------------------------------------------------------
    const char* bytes() const { return bytes_; }
    const char* cString() const { return bytes_; }
    uint32_t length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    std::string_view view() const { return {bytes_, length_}; }
    // True while the string points at literal bytes it does not own.
    bool isLiteral() const { return bytes_ != inline_ && capacityWord() == 0; }

    // ---- mutation -------------------------------------------------------------
    // Replaces the text (-1: up to the NUL).
    void setBytes(const char* bytes, int length = -1);
    // Replaces the text with the other's bytes and takes over its hash.
    void setString(const BaseString* other);
    // Sets the length (growing when needed), writes the NUL and returns the
    // writable bytes.
    char* setLength(uint32_t length);
    // Appends bytes (negative: up to the NUL).
    void appendBytes(const char* bytes, int length = -1);
    // Appends another string (appending a string to itself works on a copy).
    void appendString(const BaseString* other);
    // Appends one code point encoded as UTF-8.
    void appendCharacter(uint32_t codePoint);
    // The bytes appendCharacter appends, into `buffer`; their count.
    static int encodeCharacter(uint32_t codePoint, char buffer[6]);
    // Shortens by n bytes (to empty when n is not less than the length).
    void removeLastCharacters(uint32_t n);
    // Appends with exactly one "/" between.
    void appendPathComponent(const BaseString* component);
    void appendPathComponent(const char* component);
    // Appends every item, each followed by the separator (null: none), then
    // removes the last separator.
    void appendJoined(const BaseArray* array, const char* separator);

    // ---- formatter -----------------------------------------------------------
    // printf-style formatting appended to the receiver, in the "C" locale
    // whatever the process locale. Directive: "%", flags from "-+ #0", a width
    // of at most two digits, "." and a precision of at most two digits, length
    // modifiers from "hlLz", the conversion.
    // Integer widths do NOT follow the host's C types. Each modifier adds a
    // weight ("h" -1, "l" +1, "L" +2, "z" 0); d i o u x X take a 64-bit
    // integer only when the sum is above 1 ("%lld", "%Ld", "%lLd"), and a
    // 32-bit one otherwise, "%ld", "%lu", "%lx" and "%zu" included:
    //     s.appendFormat("%ld %zu", int32_t(n), uint32_t(size));
    //     s.appendFormat("%lld", static_cast<long long>(offset));
    // A long, a size_t or an int64_t goes through "%lld" / "%llu" with a cast
    // to long long / unsigned long long. "%hd" and "%hhd" take 32 bits and
    // print them narrowed. c takes an int; p a pointer; e f g E G a double.
    // Own conversions (flags, width and precision ignored unless said):
    //   %t  a time_t, printed in decimal;
    //   %s  a zero-terminated string, %S a BaseString, %@ any object's quoted
    //       property-list text: printed as "%s" would (null: "(null)"), but a
    //       text over 99 bytes without a precision is appended unpadded;
    //   %P  a BaseString appended as a path component (null: nothing).
    // "%%" is one "%"; an unknown conversion takes no argument and appends the
    // directive's own text; a format ending inside a directive ends there.
    void appendFormatV(const char* format, va_list arguments);
    void appendFormat(const char* format, ...);
    // Empties a just-built string, then formats into it; returns the receiver.
    BaseString* initWithFormat(const char* format, ...);
    BaseString* initWithFormatV(const char* format, va_list arguments);
    // A new string owned by the current pool, filled by the formatter.
    static BaseString* stringWithFormat(const char* format, ...);
    static BaseString* stringWithFormatV(const char* format, va_list arguments);

    // Splits the receiver into pairs at `pairSeparator` and each pair at
    // `keyValueSeparator`; a pair of exactly two parts stores the second under
    // the first (a later key replaces an earlier one), other pairs are
    // skipped. Nothing is trimmed. A new pool-owned dictionary without a lock.
    BaseTypedDictionary<BaseString>* dictionaryFromComponents(const char* pairSeparator,
                                                              const char* keyValueSeparator) const;

    // ---- description formats ------------------------------------------------
    // Debug: the text in double quotes; JSON and quoted property list: quoted
    // and escaped; XML property list: "<string>%s</string>" with "&", "<", ">"
    // and line breaks as character references; raw: the text itself.
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;
    // The text of the receiver as a dictionary key: XML "<key>%s</key>"
    // (escaped as above); quoted property list the key itself when it is an
    // identifier, else "[%@]"; JSON the quoted, escaped text; debug and raw
    // the key itself. A new pool-owned string.
    BaseString* keyDescription(uint32_t formatWord) const;
    // The same text written into the writer, in its format.
    void appendKeyDescription(BaseTextWriter& writer) const;
    // Open mark, the items separated by the separator, close mark; a new
    // pool-owned string (the compact join of the description formats).
    static BaseString* stringByJoiningDescriptions(const BaseArray* items, const char* open, const char* close,
                                                   const char* separator);

    // ---- comparison and hashing ----------------------------------------------
    // The cached hash, computed on first use.
    uint32_t hash() const override;
    // Clears the cached hash; called on every change of the text.
    virtual void invalidateHash();
    // Every byte counts, taken eight at a time: paths that share their length
    // and most of their text (tile names, package entries) still spread over
    // a dictionary's buckets, and a long path hashes in a few steps. The value
    // lives in memory only (no file or peer carries it). Never 0, which marks
    // a hash not yet computed; the empty text hashes to 1.
    static constexpr uint32_t hashBytes(const char* bytes, int length = -1)
    {
        uint32_t n = 0;
        if (length < 0) {
            while (bytes[n])
                ++n;
        } else {
            n = static_cast<uint32_t>(length);
        }
        if (n == 0)
            return 1;
        uint64_t h = kHashMultiplier ^ n;
        uint32_t i = 0;
        for (; i + 8 <= n; i += 8)
            h = hashStep(h, hashWord(bytes + i, 8));
        // The tail: the last eight bytes (overlapping), or the whole short text.
        if (i < n)
            h = n >= 8 ? hashStep(h, hashWord(bytes + n - 8, 8)) : hashStep(h, hashWord(bytes, n));
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        uint32_t result = static_cast<uint32_t>(h);
        return result == 0 ? 1 : result;
    }
    // Equal lengths, equal hashes and equal bytes over the whole length.
    bool isEqual(const BaseObject* other) const override;
    // Against a "BaseString": the sign of the byte-wise comparison; otherwise
    // BaseObject::compare.
    int compare(const BaseObject* other) const override;
    // The same with an ASCII case-insensitive comparison.
    int caseInsensitiveCompare(const BaseString* other) const;
    const char* className() const override;
    // Read like sscanf "%d" / "%lld" (0 when the text holds no number).
    int intValue() const;
    long long longLongValue() const;

    // ---- search and substrings -------------------------------------------------
    // Options 1: ASCII case-insensitive.
    bool containsString(const char* string, int options = 0) const;
    bool hasPrefix(const char* prefix) const;
    bool hasPrefixString(const BaseString* prefix) const;
    bool hasSuffix(const char* suffix) const;
    bool hasSuffixString(const BaseString* suffix, int options = 0) const;
    // Byte index of the first occurrence, -1 when absent.
    int indexOf(const char* string) const;
    int indexOfString(const BaseString* string) const;
    // The bytes from begin to end, both clamped to the length; an end before
    // begin gives the empty string.
    BaseString* substring(int begin, int end) const;
    // The text strictly between the first `first` and the last `last`.
    BaseString* substringBetween(char first, char last) const;
    // The text after the prefix, or the receiver itself (not a copy).
    BaseString* stringByRemovingPrefix(const char* prefix);
    BaseString* stringByReplacingCharacter(char character, char replacement) const;
    // Left to right without overlap; the replacement is not searched again.
    BaseString* stringByReplacingOccurrences(const char* pattern, const char* replacement) const;
    // Null-safe form: null for a null receiver.
    static BaseString* stringByReplacingOccurrences(const BaseString* string, const char* pattern,
                                                    const char* replacement)
    {
        return string ? string->stringByReplacingOccurrences(pattern, replacement) : nullptr;
    }
    // Pieces between separators (maximum count -1: no limit), a new pool-owned
    // typed array.
    BaseTypedArray<BaseString>* componentsSeparatedByString(const char* separator,
                                                            unsigned int maximumCount = 0xFFFFFFFFu) const;
    // Null-safe form: null for a null receiver.
    static BaseTypedArray<BaseString>* componentsSeparatedByString(const BaseString* string, const char* separator,
                                                                   unsigned int maximumCount = 0xFFFFFFFFu);
    BaseString* stringByAppendingString(const BaseString* other) const;

    // ---- paths ---------------------------------------------------------------------
    // The text after the last "/"; with keepExtension 0, without its extension.
    BaseString* lastPathComponent(int keepExtension) const;
    BaseString* stringByDeletingLastPathComponent() const;
    // Without a trailing "/" (but "/" and 'C:/' stay); else the receiver itself.
    BaseString* stringByRemovingTrailingSlash();
    // Only a "." after the last "/" starts an extension.
    BaseString* stringByDeletingPathExtension() const;
    BaseString* pathExtension() const;
    BaseString* stringByAppendingPathComponent(const BaseString* component) const;
    BaseString* stringByAppendingPathComponent(const char* component) const;

    // ---- escapes and character classes ----------------------------------------
    // Every byte but an ASCII letter, digit or "." as "%" and two lower-case
    // hexadecimal digits.
    BaseString* stringByAddingPercentEscapes() const;
    // A path as a URI path: "/" and RFC 3986's unreserved characters (ASCII
    // letters, digits, "-", ".", "_", "~") stay, every other byte is escaped
    // as above.
    BaseString* stringByAddingPathEscapes() const;
    BaseString* stringByRemovingPercentEscapes() const;
    BaseString* stringByEscapingXMLEntities() const;
    bool containsXMLSpecialCharacters() const;
    bool isASCII() const;
    bool isIdentifier() const;

    // ---- UTF-8 and case ---------------------------------------------------------------
    // Decodes the code point at the index and advances it; 0 at the end of the
    // text or for a malformed sequence (the index then stays).
    uint32_t nextCharacter(uint32_t& index) const;
    // One-character case mapping of the POSIX locale (ASCII letters only),
    // whatever the process locale.
    BaseString* lowercaseString() const;
    BaseString* uppercaseString() const;
    // Code points 192-255 through the diacritics table; others unchanged.
    BaseString* stringByRemovingDiacritics() const;

    // ---- buffers and files (implemented in qlx/io/BaseStringBuffer.cpp) ----------
    // From a BaseBuffer's bytes (null: empty).
    explicit BaseString(const BaseBuffer* buffer);
    // The receiver is a path: a new pool-owned string holding the whole file,
    // or null when it cannot be read.
    BaseString* stringWithContentsOfFile() const;

private:
    // Writes its text straight into the string's room and sets the length
    // once, so that growing never touches bytes it has not written.
    friend class BaseTextWriter;

    static constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
    // Up to eight bytes as a little-endian word, the same at compile time and
    // at run time.
    static constexpr uint64_t hashWord(const char* bytes, uint32_t count)
    {
        if (!std::is_constant_evaluated() && count == 8 && std::endian::native == std::endian::little) {
            uint64_t word;
            std::memcpy(&word, bytes, 8);
            return word;
        }
        uint64_t word = 0;
        for (uint32_t k = 0; k < count; ++k)
            word |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[k])) << (8 * k);
        return word;
    }
    static constexpr uint64_t hashStep(uint64_t h, uint64_t word)
    {
        h = (h ^ word) * kHashMultiplier;
        return h ^ (h >> 32);
    }

    struct TextInBlock {};
    // Only through newWithText, which allocates the room after the object.
    BaseString(TextInBlock, const char* bytes, uint32_t length);
    // The inline text's room: the member, and the tail after it.
    uint32_t inlineCapacity() const;

    uint32_t capacityWord() const;
    void setCapacityWord(uint32_t capacity);
    uint32_t capacity() const;
    bool isHeap() const { return bytes_ != inline_ && capacityWord() != 0; }
    // True when p points into the text or at its terminating NUL.
    bool pointsIntoText(const char* p) const
    {
        auto address = reinterpret_cast<std::uintptr_t>(p);
        auto begin = reinterpret_cast<std::uintptr_t>(bytes_);
        return address >= begin && address <= begin + length_;
    }
    // Copy on write: a literal's bytes are copied into storage of its own.
    void makeWritable();
    // Makes room for n bytes of text.
    void reserve(uint32_t n);
    void freeHeap();

    char* bytes_ = inline_;
    uint32_t length_ = 0;
    mutable uint32_t hash_ = 0;
    // Last: a string made by newWithText continues it into its tail.
    char inline_[8] = {0, 1, 0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(void*) != 8 || sizeof(BaseString) == 40, "the inline text ends the object");

// "abc"_lit: the literal record of "abc", built at compile time.
template <std::size_t N>
struct BaseLiteralText {
    char text[N];
    constexpr BaseLiteralText(const char (&source)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = source[i];
    }
};

template <BaseLiteralText Text>
inline constexpr BaseStringLiteral baseLiteralRecord = BaseString::literal(Text.text);

template <BaseLiteralText Text>
constexpr const BaseStringLiteral& operator""_lit()
{
    return baseLiteralRecord<Text>;
}

// A copy of a zero-terminated string given by reference, owned by the pool.
BaseString* toBaseObject(const char* const& cString);
