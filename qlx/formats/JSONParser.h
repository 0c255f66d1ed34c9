// The JSON reader: JSON text to base values. Objects become BaseDictionary,
// arrays BaseArray, strings BaseString, every number a double BaseNumber,
// true and false boolean BaseNumbers, null the BaseNull instance.
//
// It is lenient: numbers are whatever the C library's string-to-double
// conversion accepts ("+3", "007", ".5", "0x10", "inf", "nan"), one trailing
// comma directly before "]" or "}" is accepted, the literals are matched as
// prefixes ("nullx" reads as null), raw control bytes inside strings are kept,
// and text after the first value is ignored. Each "\u" escape is encoded on
// its own (a surrogate pair gives two three-byte sequences); "\U" takes eight
// hexadecimal digits. Any error, and nesting deeper than 512 levels, gives
// null, and fills the ParseError the caller may pass: the place of the fault
// and what was expected there.
//
// The values are made by the parser and handed over whole: none of them
// passes through an autorelease pool but the root. Equal object keys read
// by one parser are one shared string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qlx/core/BaseRef.h"
#include "qlx/formats/ParseError.h"
#include "qlx/formats/TextParser.h"

class BaseArray;
class BaseBuffer;
class BaseDictionary;
class BaseString;

// The root value read from the start of the text, owned by the current pool;
// null when no value could be read, with `error` (when given) filled.
BaseObject* parseJson(const BaseString* text, ParseError* error = nullptr);
// The same over a copy of the buffer's bytes.
BaseObject* parseJsonBuffer(const BaseBuffer* buffer, ParseError* error = nullptr);

class JSONParser : public TextParser {
public:
    explicit JSONParser(const BaseString* text) : TextParser(text) {}
    ~JSONParser() override;

    // One value from the position, or null with the position where it was
    // (and the failure noted).
    BaseRef<BaseObject> parseValue();

private:
    // Each of these reads from the position (white space skipped first) and
    // gives a new value owned by the caller, or null with the position
    // anywhere: the failure ends the whole reading.
    BaseObject* readValue();
    BaseDictionary* readObject();
    BaseArray* readArray();
    BaseString* readString();
    // The shared string for an object key, with one reference for the
    // caller. `previous` is the slot of the object's previous key (kNoSlot
    // for its first) and becomes this key's.
    BaseString* readKey(uint32_t& previous);
    // The text of a string from the position (white space skipped) to its
    // closing quote (consumed): a view of the text itself when there is no
    // escape, else of the decoded bytes in scratch_. False when there is no
    // string there, or it is malformed or unfinished.
    [[nodiscard]] bool readStringText(std::string_view& text);
    // After an item and the white space behind it: true at the closing mark
    // (consumed), also when a comma comes directly before it; false after a
    // comma with more items to come. `failed` is set for anything else.
    [[nodiscard]] bool atClosingMark(char close, bool& failed);

    // Decoded string bytes, reused from string to string.
    std::string scratch_;
    // Values read for the arrays being read, innermost last; each holds
    // the reference the array takes over.
    std::vector<BaseObject*> items_;
    // The same for the objects being read: shared keys and their values,
    // each with the reference the dictionary takes over.
    struct Entry {
        BaseString* key;
        BaseObject* value;
    };
    std::vector<Entry> entries_;
    // Every key read so far, by a hash of their bytes (open addressing, at
    // most half full). A document of distinct keys costs the table a slot or
    // two per key, small beside the keys themselves. Each slot holds the
    // parser's reference to its key and `prepaid` more, taken in one step
    // and handed out one per entry; the rest are given back at the end.
    // Objects of one list mostly repeat their keys in one order, so each
    // slot also names the slot of the key that followed it last time, and
    // the key read next is first compared with that one: no hash and no
    // probe when it is the same.
    static constexpr uint32_t kNoSlot = 0xffffffffu;
    struct KeySlot {
        BaseString* key = nullptr;
        uint32_t prepaid = 0;
        uint32_t following = kNoSlot;
    };
    // The slot of the first key of the last object read.
    uint32_t firstKey_ = kNoSlot;
    static constexpr uint32_t kPrepaidReferences = 256;
    std::vector<KeySlot> keys_;
    uint32_t keyCount_ = 0;
};
