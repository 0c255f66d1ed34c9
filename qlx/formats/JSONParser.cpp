/*
 * Reads JSON text into base values by recursive descent: readValue looks at one character and
 * hands over to the object, array, string, literal or number reader, and the first two call it
 * again for what they hold. Finished children wait on stacks shared by all levels until their
 * container is complete and takes over their references. Object keys come from a table kept for
 * the parser's life, so equal keys share one string. After a failure each level releases what it
 * holds and passes null up to parseValue.
 */
#include "qlx/formats/JSONParser.h"

#include <cstdint>
#include <cstring>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

const char* const kTooDeep = "nesting deeper than 512 levels";
const char* const kUnterminated = "unterminated string: expected a closing '\"'";

// The value of up to `digits` hexadecimal digits, stopping at the first
// character that is not one.
uint32_t hexadecimalValue(std::string_view text, uint32_t digits)
{
    // The text must hold at least the given number of characters, which readStringText checks
    // first. For 20AC the value grows as 2, 0x20, 0x20A, 0x20AC; eight digits fill the 32 bits
    // exactly.
    uint32_t value = 0;
    for (uint32_t i = 0; i < digits; ++i) {
        char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return value;
}

// The slot hash of a key's bytes: keys are short, so a word at a time with
// one multiply each is plenty.
size_t keyHash(std::string_view text)
{
    constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    // The length goes in because the tail is padded with zero bytes: a short key and the same key
    // followed by a zero byte would otherwise hash alike.
    uint64_t hash = text.size() * 0x9e3779b97f4a7c15ull;
    const char* bytes = text.data();
    size_t left = text.size();
    for (; left >= 8; bytes += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * kMultiplier;
        // Products carry upwards only, so the high bits are folded down to reach the low ones,
        // which are what readKey's mask keeps.
        hash ^= hash >> 32;
    }
    // Byte by byte: a copy of a variable length would be a library call.
    uint64_t tail = 0;
    for (size_t i = 0; i < left; ++i)
        tail |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    hash = (hash ^ tail) * kMultiplier;
    return static_cast<size_t>(hash ^ (hash >> 29));
}

// Whether a stored key's bytes are `text`: keys are short, so a word at a
// time in line rather than a library call per key.
bool sameKey(const BaseString* key, std::string_view text)
{
    if (key->length() != text.size())
        return false;
    const char* a = key->bytes();
    const char* b = text.data();
    size_t left = text.size();
    for (; left >= 8; a += 8, b += 8, left -= 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (size_t i = 0; i < left; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The first quote or backslash in [from, end), or end: eight bytes at a
// time, since most strings hold neither until their closing quote.
const char* findQuoteOrBackslash(const char* from, const char* end)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    for (; end - from >= 8; from += 8) {
        uint64_t word;
        std::memcpy(&word, from, 8);
        // Exclusive or turns a matching byte into zero. Subtracting 1 from it then sets its high
        // bit: a quote, 0x22, becomes 0x00 and then 0xFF, and the complement of the zero byte lets
        // that bit through.
        uint64_t quotes = word ^ (kOnes * '"');
        uint64_t backslashes = word ^ (kOnes * '\\');
        // A zero byte in either marks a match (exact for the lowest match).
        uint64_t found = ((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes);
        // A borrow can also mark a byte above the real match, so the word tells just that there is
        // a match. The loop below finds its place, and also covers the last bytes when fewer than
        // eight are left.
        if (found & kHighs)
            break;
    }
    while (from < end && *from != '"' && *from != '\\')
        ++from;
    return from;
}

}  // namespace

BaseObject* parseJson(const BaseString* text, ParseError* error)
{
    JSONParser parser(text);
    BaseRef<BaseObject> value = parser.parseValue();
    if (!value && error)
        *error = parser.failure();
    return BaseObject::autorelease(value.take());
}

BaseObject* parseJsonBuffer(const BaseBuffer* buffer, ParseError* error)
{
    // This copy has to outlive the call, as the parser reads its bytes in place.
    BaseString text(buffer);
    return parseJson(&text, error);
}

JSONParser::~JSONParser()
{
    for (const KeySlot& slot : keys_) {
        if (!slot.key)
            continue;
        // References taken in advance and not handed out go back first, then the parser's own. A
        // key read three times has 256 - 3 = 253 left over, and the three handed out stay with
        // their entries.
        releaseBy(slot.key, static_cast<int32_t>(slot.prepaid));
        release(slot.key);
    }
}

BaseRef<BaseObject> JSONParser::parseValue()
{
    uint32_t start = position_;
    BaseObject* value = readValue();
    if (!value)
        position_ = start;
    return adoptRef(value);
}

BaseObject* JSONParser::readValue()
{
    skipWhiteSpace();
    switch (peek()) {
    case '{': return readObject();
    case '[': return readArray();
    case '"': return readString();
    // The literals are prefixes; a failed one may still be a number ("nan").
    case 't':
        if (skipText("true"))
            return new BaseNumber(true);
        break;
    case 'f':
        if (skipText("false"))
            return new BaseNumber(false);
        break;
    case 'n':
        // The null value is one shared instance, so it is retained to give the caller a reference
        // to own, as the new values do.
        if (skipText("null"))
            return retain(BaseNull::null());
        break;
    default: break;
    }
    BaseObject* number = readNumber();
    if (!number)
        fail("expected a value");
    return number;
}

bool JSONParser::atClosingMark(char close, bool& failed)
{
    failed = false;
    if (peek() == close) {
        ++position_;
        return true;
    }
    // A comma as the last byte is reported at the end of the text, where the value is missing: for
    // [1, that is offset 3, not the comma at 2.
    if (peek() != ',' || position_ + 1 >= length_) {
        if (peek() == ',')
            fail(length_, "expected a value");
        else
            fail(close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
        failed = true;
        return false;
    }
    // The array [1,] ends here, but in [1, ] a space follows the comma, so the answer is false and
    // the next readValue fails at the bracket.
    ++position_;
    // One trailing comma, directly before the closing mark.
    if (peek() == close) {
        ++position_;
        return true;
    }
    return false;
}

BaseDictionary* JSONParser::readObject()
{
    Nesting level(*this);
    if (!level.entered()) {
        fail(kTooDeep);
        return nullptr;
    }
    ++position_;
    skipWhiteSpace();
    if (peek() == '}') {
        ++position_;
        return new BaseDictionary();
    }
    // The pairs wait on the shared stack, so the buckets are made once, for
    // their count.
    size_t first = entries_.size();
    bool complete = false;
    uint32_t previousKey = kNoSlot;
    for (;;) {
        BaseString* key = readKey(previousKey);
        if (!key)
            break;
        skipWhiteSpace();
        BaseObject* value = nullptr;
        if (peek() == ':') {
            ++position_;
            value = readValue();
        } else {
            fail("expected ':'");
        }
        // The key is not on the stack yet, so the cleanup after the loop would miss it.
        if (!value) {
            release(key);
            break;
        }
        entries_.push_back({key, value});
        skipWhiteSpace();
        bool failed;
        if (atClosingMark('}', failed)) {
            complete = true;
            break;
        }
        if (failed)
            break;
    }
    BaseDictionary* dictionary = nullptr;
    if (complete) {
        dictionary = BaseDictionary::newWithBuckets(static_cast<uint32_t>(entries_.size() - first));
        // In text order, so that a repeated key keeps its last value.
        for (size_t i = first; i < entries_.size(); ++i)
            dictionary->setOwnedObjectForOwnedKey(entries_[i].value, entries_[i].key);
    } else {
        for (size_t i = first; i < entries_.size(); ++i) {
            release(entries_[i].value);
            release(entries_[i].key);
        }
    }
    // The entries are plain pointers, so cutting them off releases nothing; their references were
    // passed on or given back above.
    entries_.resize(first);
    return dictionary;
}

BaseArray* JSONParser::readArray()
{
    Nesting level(*this);
    if (!level.entered()) {
        fail(kTooDeep);
        return nullptr;
    }
    ++position_;
    skipWhiteSpace();
    if (peek() == ']') {
        ++position_;
        return new BaseArray();
    }
    // The items wait on the shared stack, so the array is made at its size.
    size_t first = items_.size();
    bool complete = false;
    for (;;) {
        BaseObject* value = readValue();
        if (!value)
            break;
        items_.push_back(value);
        skipWhiteSpace();
        bool failed;
        if (atClosingMark(']', failed)) {
            complete = true;
            break;
        }
        if (failed)
            break;
    }
    BaseArray* array = nullptr;
    auto count = static_cast<uint32_t>(items_.size() - first);
    if (complete) {
        array = BaseArray::newWithSlots(count);
        array->addOwnedObjects(items_.data() + first, count);
    } else {
        for (size_t i = first; i < items_.size(); ++i)
            release(items_[i]);
    }
    items_.resize(first);
    return array;
}

BaseString* JSONParser::readString()
{
    std::string_view text;
    if (!readStringText(text))
        return nullptr;
    // The view may point into scratch_, which the next string with an escape overwrites, so the
    // string is made before anything else is read.
    return BaseString::newWithText(text.data(), static_cast<uint32_t>(text.size()));
}

BaseString* JSONParser::readKey(uint32_t& previous)
{
    std::string_view text;
    if (!readStringText(text))
        return nullptr;
    // The size starts at 64 and doubles, so it stays a power of two, which the masks need. The
    // 33rd key brings the first growth, as 66 > 64.
    if (keys_.empty())
        keys_.assign(64, KeySlot {});
    // This is the place that names the expected key, and it is rewritten after a wrong guess. Once
    // {"id":1,"name":2} has been read, a second such object finds id through firstKey_ and name
    // through the link in id's slot.
    uint32_t& link = previous == kNoSlot ? firstKey_ : keys_[previous].following;
    uint32_t index = link;
    if (index == kNoSlot || !sameKey(keys_[index].key, text)) {
        size_t mask = keys_.size() - 1;
        index = static_cast<uint32_t>(keyHash(text) & mask);
        // An empty slot ends the probe, and there is one because the table is at most half full.
        while (keys_[index].key && !sameKey(keys_[index].key, text))
            index = (index + 1) & mask;
        if (!keys_[index].key) {
            keys_[index].key = new BaseString(text.data(), static_cast<int>(text.size()));
            ++keyCount_;
        }
        link = index;
    }
    KeySlot& slot = keys_[index];
    // References are taken a batch at a time: one atomic step per batch
    // instead of one per entry.
    if (slot.prepaid == 0) {
        retainBy(slot.key, kPrepaidReferences);
        slot.prepaid = kPrepaidReferences;
    }
    --slot.prepaid;
    // Copied out because the growth below leaves the slot reference pointing into the old storage.
    BaseString* key = slot.key;
    previous = index;
    if (keyCount_ * 2 > keys_.size()) {
        // Slots move: the links start over, and so does this object's.
        std::vector<KeySlot> keys(keys_.size() * 2, KeySlot {});
        size_t mask = keys.size() - 1;
        for (const KeySlot& shared : keys_) {
            if (!shared.key)
                continue;
            size_t target = keyHash(shared.key->view()) & mask;
            while (keys[target].key)
                target = (target + 1) & mask;
            keys[target] = {shared.key, shared.prepaid, kNoSlot};
        }
        keys_.swap(keys);
        firstKey_ = kNoSlot;
        // The old index would name a wrong slot in the new table; with kNoSlot this object's next
        // key goes through firstKey_.
        previous = kNoSlot;
    }
    return key;
}

bool JSONParser::readStringText(std::string_view& text)
{
    skipWhiteSpace();
    if (peek() != '"') {
        fail("expected a string");
        return false;
    }
    const uint32_t quote = position_++;
    // The bytes up to the next quote or backslash go in unchanged.
    const char* start = bytes_ + position_;
    const char* end = bytes_ + length_;
    const char* plain = findQuoteOrBackslash(start, end);
    if (plain == end) {
        fail(quote, kUnterminated);
        return false;
    }
    if (*plain == '"') {
        text = std::string_view(start, static_cast<size_t>(plain - start));
        position_ = static_cast<uint32_t>(plain + 1 - bytes_);
        return true;
    }
    // The fast scan did not move the position, so decoding starts again right behind the opening
    // quote and copies the plain runs between escapes.
    scratch_.clear();
    while (!atEnd()) {
        const char* run = bytes_ + position_;
        const char* stop = findQuoteOrBackslash(run, end);
        scratch_.append(run, static_cast<size_t>(stop - run));
        position_ = static_cast<uint32_t>(stop - bytes_);
        if (atEnd())
            break;
        if (bytes_[position_++] == '"') {
            text = scratch_;
            return true;
        }
        // A backslash as the last byte has no escape to read, so the string counts as unfinished
        // and is reported at its opening quote.
        if (atEnd())
            break;
        const uint32_t backslash = position_ - 1;
        char escape = bytes_[position_++];
        char replacement = 0;
        switch (escape) {
        case '"': replacement = '"'; break;
        case '\\': replacement = '\\'; break;
        case '/': replacement = '/'; break;
        case 'b': replacement = '\b'; break;
        case 'f': replacement = '\f'; break;
        case 'n': replacement = '\n'; break;
        case 'r': replacement = '\r'; break;
        case 't': replacement = '\t'; break;
        case 'u':
        case 'U': {
            uint32_t digits = escape == 'u' ? 4 : 8;
            if (rest().size() < digits) {
                fail(backslash, escape == 'u' ? "expected 4 hexadecimal digits after \\u"
                                              : "expected 8 hexadecimal digits after \\U");
                return false;
            }
            char encoded[6];
            // For example 20AC becomes the three bytes E2 82 AC. The digits are stepped over here,
            // and the continue bypasses the single-byte append below.
            int count = BaseString::encodeCharacter(hexadecimalValue(rest(), digits), encoded);
            scratch_.append(encoded, static_cast<size_t>(count));
            position_ += digits;
            continue;
        }
        default:
            fail(backslash, "expected one of \" \\ / b f n r t u U after the backslash");
            return false;
        }
        scratch_.push_back(replacement);
    }
    fail(quote, kUnterminated);
    return false;
}
