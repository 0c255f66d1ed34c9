#include "platform/foundation/NSBinaryPropertyList.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSKeyedArchiveUID.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// Seconds from 1970 to 2001, the epoch of the form's dates.
constexpr double kEpochOffset = 978307200.0;
constexpr long kReadError = 3840;
constexpr long kWriteError = 3851;

Ref<NSError> formatError(long code, const std::string& text)
{
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, text);
}

void appendBigEndian(std::string& out, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// ---- writing --------------------------------------------------------------------------------

// Objects are written in the order they are met, each once per occurrence
// (containers first, then what they hold), with 4-byte references and offsets.
class Writer {
public:
    bool write(const NSObject* root)
    {
        if (add(root, 0) < 0)
            return false;
        std::string document(kMagic);
        std::vector<uint64_t> offsets;
        for (const std::string& object : objects_) {
            offsets.push_back(document.size());
            document += object;
        }
        const uint64_t tableOffset = document.size();
        for (uint64_t offset : offsets)
            appendBigEndian(document, offset, 4);
        document.append(6, '\0');
        document.push_back(4);  // offset size
        document.push_back(4);  // reference size
        appendBigEndian(document, objects_.size(), 8);
        appendBigEndian(document, 0, 8);
        appendBigEndian(document, tableOffset, 8);
        document_ = std::move(document);
        return true;
    }

    const std::string& document() const { return document_; }
    const std::string& failure() const { return failure_; }

private:
    static void marker(std::string& out, int type, std::size_t count)
    {
        if (count < 15) {
            out.push_back(static_cast<char>((type << 4) | static_cast<int>(count)));
            return;
        }
        out.push_back(static_cast<char>((type << 4) | 0xf));
        out.push_back(0x13);
        appendBigEndian(out, count, 8);
    }

    static bool isASCII(const std::string& text)
    {
        for (unsigned char c : text) {
            if (c >= 0x80)
                return false;
        }
        return true;
    }

    // UTF-8 to UTF-16 code units; false for bytes that are not UTF-8.
    static bool toUTF16(const std::string& text, std::vector<uint16_t>& units)
    {
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char c = text[i];
            uint32_t code;
            int extra;
            if (c < 0x80) { code = c; extra = 0; }
            else if ((c & 0xe0) == 0xc0) { code = c & 0x1f; extra = 1; }
            else if ((c & 0xf0) == 0xe0) { code = c & 0x0f; extra = 2; }
            else if ((c & 0xf8) == 0xf0) { code = c & 0x07; extra = 3; }
            else return false;
            if (i + static_cast<std::size_t>(extra) >= text.size())
                return false;
            for (int k = 1; k <= extra; ++k) {
                const unsigned char next = text[i + k];
                if ((next & 0xc0) != 0x80)
                    return false;
                code = (code << 6) | (next & 0x3f);
            }
            i += extra + 1;
            if (code >= 0x10000) {
                code -= 0x10000;
                units.push_back(static_cast<uint16_t>(0xd800 + (code >> 10)));
                units.push_back(static_cast<uint16_t>(0xdc00 + (code & 0x3ff)));
            } else {
                units.push_back(static_cast<uint16_t>(code));
            }
        }
        return true;
    }

    // The index of the object written, -1 on failure.
    long add(const NSObject* value, int depth)
    {
        if (depth > NSBinaryPropertyList::kMaximumDepth) {
            failure_ = "nesting deeper than " + std::to_string(NSBinaryPropertyList::kMaximumDepth);
            return -1;
        }
        const long index = static_cast<long>(objects_.size());
        objects_.emplace_back();
        std::string out;
        if (const auto* text = dynamic_cast<const NSString*>(value)) {
            const std::string& bytes = text->text();
            if (isASCII(bytes)) {
                marker(out, 0x5, bytes.size());
                out += bytes;
            } else {
                std::vector<uint16_t> units;
                if (!toUTF16(bytes, units)) {
                    failure_ = "a string that is not UTF-8";
                    return -1;
                }
                marker(out, 0x6, units.size());
                for (uint16_t unit : units)
                    appendBigEndian(out, unit, 2);
            }
        } else if (const auto* number = dynamic_cast<const NSNumber*>(value)) {
            if (number->kind() == NSNumber::Kind::Bool) {
                out.push_back(number->boolValue() ? 0x09 : 0x08);
            } else if (number->kind() == NSNumber::Kind::Integer) {
                out.push_back(0x13);
                appendBigEndian(out, static_cast<uint64_t>(number->longLongValue()), 8);
            } else {
                const double real = number->doubleValue();
                uint64_t bits;
                std::memcpy(&bits, &real, sizeof bits);
                out.push_back(0x23);
                appendBigEndian(out, bits, 8);
            }
        } else if (const auto* date = dynamic_cast<const NSDate*>(value)) {
            const double seconds = date->timeIntervalSince1970() - kEpochOffset;
            uint64_t bits;
            std::memcpy(&bits, &seconds, sizeof bits);
            out.push_back(0x33);
            appendBigEndian(out, bits, 8);
        } else if (const auto* data = dynamic_cast<const NSData*>(value)) {
            marker(out, 0x4, data->length());
            out.append(static_cast<const char*>(data->bytes()), data->length());
        } else if (const auto* uid = dynamic_cast<const NSKeyedArchiveUID*>(value)) {
            out.push_back(static_cast<char>(0x83));
            appendBigEndian(out, uid->value(), 4);
        } else if (const auto* array = dynamic_cast<const NSArray*>(value)) {
            std::vector<long> items;
            for (std::size_t i = 0; i < array->count(); ++i) {
                const long item = add(array->objectAtIndex(i).get(), depth + 1);
                if (item < 0)
                    return -1;
                items.push_back(item);
            }
            marker(out, 0xa, items.size());
            for (long item : items)
                appendBigEndian(out, static_cast<uint64_t>(item), 4);
        } else if (const auto* dictionary = dynamic_cast<const NSDictionary*>(value)) {
            Ref<NSArray> keys = dictionary->allKeys();
            std::vector<long> keyIndexes, valueIndexes;
            for (std::size_t i = 0; i < keys->count(); ++i) {
                Ref<NSObject> key = keys->objectAtIndex(i);
                if (!dynamic_cast<const NSString*>(key.get())) {
                    failure_ = "a dictionary key that is not a string";
                    return -1;
                }
                const long k = add(key.get(), depth + 1);
                const long v = k < 0 ? -1 : add(dictionary->objectForKey(key.get()).get(), depth + 1);
                if (v < 0)
                    return -1;
                keyIndexes.push_back(k);
                valueIndexes.push_back(v);
            }
            marker(out, 0xd, keyIndexes.size());
            for (long k : keyIndexes)
                appendBigEndian(out, static_cast<uint64_t>(k), 4);
            for (long v : valueIndexes)
                appendBigEndian(out, static_cast<uint64_t>(v), 4);
        } else {
            failure_ = value ? "a value of a class property lists do not hold" : "a nil value";
            return -1;
        }
        objects_[static_cast<std::size_t>(index)] = std::move(out);
        return index;
    }

    std::vector<std::string> objects_;
    std::string document_;
    std::string failure_;
};

// ---- reading --------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view document) : document_(document) {}

    Ref<NSObject> read()
    {
        if (document_.size() < kMagic.size() + kTrailerSize || document_.substr(0, 6) != kMagic.substr(0, 6))
            return fail("not a binary property list");
        const std::size_t trailer = document_.size() - kTrailerSize;
        offsetSize_ = static_cast<unsigned char>(document_[trailer + 6]);
        referenceSize_ = static_cast<unsigned char>(document_[trailer + 7]);
        objectCount_ = bigEndian(trailer + 8, 8);
        const uint64_t top = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8)
            return fail("the trailer's sizes are out of range");
        if (objectCount_ == 0 || top >= objectCount_ || tableOffset_ < kMagic.size() || tableOffset_ > trailer ||
            objectCount_ > (trailer - tableOffset_) / offsetSize_)
            return fail("the trailer does not fit the document");
        return object(top, 0);
    }

    const std::string& failure() const { return failure_; }

private:
    Ref<NSObject> fail(const std::string& text)
    {
        if (failure_.empty())
            failure_ = text;
        return nullptr;
    }

    uint64_t bigEndian(std::size_t at, std::size_t size) const
    {
        uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | static_cast<unsigned char>(document_[at + i]);
        return value;
    }

    bool fits(uint64_t at, uint64_t length) const
    {
        return at <= tableOffset_ && length <= tableOffset_ - at;
    }

    // The count of a marker's low nibble, or of the integer after it.
    bool count(uint64_t& at, int nibble, uint64_t& result)
    {
        if (nibble != 0xf) {
            result = static_cast<uint64_t>(nibble);
            return true;
        }
        if (!fits(at, 1))
            return false;
        const int marker = static_cast<unsigned char>(document_[at]);
        if ((marker & 0xf0) != 0x10 || (marker & 0x0f) > 3)
            return false;
        const uint64_t size = 1u << (marker & 0x0f);
        if (!fits(at + 1, size))
            return false;
        result = bigEndian(at + 1, size);
        at += 1 + size;
        return true;
    }

    Ref<NSObject> object(uint64_t index, int depth)
    {
        if (depth > NSBinaryPropertyList::kMaximumDepth)
            return fail("nesting deeper than " + std::to_string(NSBinaryPropertyList::kMaximumDepth));
        if (index >= objectCount_)
            return fail("a reference past the last object");
        uint64_t at = bigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
        if (at < kMagic.size() || !fits(at, 1))
            return fail("an object offset outside the document");
        const int marker = static_cast<unsigned char>(document_[at++]);
        const int type = marker >> 4, nibble = marker & 0x0f;
        const std::string where = " (object " + std::to_string(index) + ")";
        switch (type) {
        case 0x0:
            if (nibble == 0x8 || nibble == 0x9)
                return NSNumber::numberWithBool(nibble == 0x9);
            return fail("an unknown simple value" + where);
        case 0x1: {
            if (nibble > 3 || !fits(at, 1u << nibble))
                return fail("a broken integer" + where);
            const uint64_t raw = bigEndian(at, 1u << nibble);
            return NSNumber::numberWithLongLong(nibble == 3 ? static_cast<long long>(raw) : static_cast<long long>(raw));
        }
        case 0x2:
        case 0x3: {
            const bool isDate = type == 0x3;
            if ((isDate && nibble != 3) || (!isDate && nibble != 2 && nibble != 3) || !fits(at, 1u << nibble))
                return fail("a broken real or date" + where);
            double value;
            if (nibble == 2) {
                const uint32_t bits = static_cast<uint32_t>(bigEndian(at, 4));
                float single;
                std::memcpy(&single, &bits, sizeof single);
                value = single;
            } else {
                const uint64_t bits = bigEndian(at, 8);
                std::memcpy(&value, &bits, sizeof value);
            }
            if (isDate)
                return NSDate::dateWithTimeIntervalSince1970(value + kEpochOffset);
            return NSNumber::numberWithDouble(value);
        }
        case 0x4:
        case 0x5: {
            uint64_t length;
            if (!count(at, nibble, length) || !fits(at, length))
                return fail("a data or string longer than the document" + where);
            if (type == 0x4)
                return NSData::dataWithBytes(document_.data() + at, static_cast<std::size_t>(length));
            return NSString::stringWithBytes(document_.data() + at, static_cast<std::size_t>(length));
        }
        case 0x6: {
            uint64_t units;
            if (!count(at, nibble, units) || units > tableOffset_ || !fits(at, units * 2))
                return fail("a string longer than the document" + where);
            std::string text;
            if (!utf8FromUTF16(at, units, text))
                return fail("a string that is not UTF-16" + where);
            return NSString::stringWithBytes(text.data(), text.size());
        }
        case 0x8: {
            if (!fits(at, static_cast<uint64_t>(nibble) + 1) || nibble > 3)
                return fail("a broken reference value" + where);
            return NSKeyedArchiveUID::uidWithValue(static_cast<uint32_t>(bigEndian(at, nibble + 1u)));
        }
        case 0xa: {
            uint64_t items;
            if (!count(at, nibble, items) || items > tableOffset_ || !fits(at, items * referenceSize_))
                return fail("an array longer than the document" + where);
            Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(static_cast<std::size_t>(items));
            for (uint64_t i = 0; i < items; ++i) {
                Ref<NSObject> item = object(bigEndian(at + i * referenceSize_, referenceSize_), depth + 1);
                if (!item)
                    return nullptr;
                array->addObject(item);
            }
            return array;
        }
        case 0xd: {
            uint64_t entries;
            if (!count(at, nibble, entries) || entries > tableOffset_ || !fits(at, entries * 2 * referenceSize_))
                return fail("a dictionary longer than the document" + where);
            Ref<NSMutableDictionary> dictionary =
                NSMutableDictionary::dictionaryWithCapacity(static_cast<std::size_t>(entries));
            for (uint64_t i = 0; i < entries; ++i) {
                Ref<NSObject> key = object(bigEndian(at + i * referenceSize_, referenceSize_), depth + 1);
                if (!key)
                    return nullptr;
                if (!dynamic_cast<NSString*>(key.get()))
                    return fail("a dictionary key that is not a string" + where);
                Ref<NSObject> value =
                    object(bigEndian(at + (entries + i) * referenceSize_, referenceSize_), depth + 1);
                if (!value)
                    return nullptr;
                dictionary->setObject(value, key);
            }
            return dictionary;
        }
        default:
            return fail("an object of an unknown kind" + where);
        }
    }

    bool utf8FromUTF16(uint64_t at, uint64_t units, std::string& out) const
    {
        for (uint64_t i = 0; i < units; ++i) {
            uint32_t code = static_cast<uint32_t>(bigEndian(at + 2 * i, 2));
            if (code >= 0xd800 && code < 0xdc00) {
                if (i + 1 >= units)
                    return false;
                const uint32_t low = static_cast<uint32_t>(bigEndian(at + 2 * (i + 1), 2));
                if (low < 0xdc00 || low >= 0xe000)
                    return false;
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            } else if (code >= 0xdc00 && code < 0xe000) {
                return false;
            }
            if (code < 0x80) {
                out.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                out.push_back(static_cast<char>(0xc0 | (code >> 6)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
            } else if (code < 0x10000) {
                out.push_back(static_cast<char>(0xe0 | (code >> 12)));
                out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
            } else {
                out.push_back(static_cast<char>(0xf0 | (code >> 18)));
                out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
                out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
                out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
            }
        }
        return true;
    }

    std::string_view document_;
    std::size_t offsetSize_ = 0;
    std::size_t referenceSize_ = 0;
    uint64_t objectCount_ = 0;
    uint64_t tableOffset_ = 0;
    std::string failure_;
};

}  // namespace

Ref<NSData> NSBinaryPropertyList::dataWithPropertyList(const NSObject* propertyList, Ref<NSError>* error)
{
    Writer writer;
    if (!writer.write(propertyList)) {
        NSError::report(error, formatError(kWriteError, "cannot write a binary property list: " + writer.failure()));
        return nullptr;
    }
    return NSData::dataWithBytes(writer.document().data(), writer.document().size());
}

Ref<NSObject> NSBinaryPropertyList::propertyListWithData(const NSData* data, Ref<NSError>* error)
{
    if (!data) {
        NSError::report(error, formatError(kReadError, "no data"));
        return nullptr;
    }
    Reader reader(std::string_view(static_cast<const char*>(data->bytes()), data->length()));
    Ref<NSObject> value = reader.read();
    if (!value)
        NSError::report(error, formatError(kReadError, "not a binary property list: " + reader.failure()));
    return value;
}
