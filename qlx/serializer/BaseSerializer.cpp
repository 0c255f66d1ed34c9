#include "qlx/serializer/BaseSerializer.h"

#include <algorithm>
#include <cstring>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOException.h"
#include "qlx/io/IOExceptionFilter.h"
#include "qlx/package/BasePackageIndex.h"
#include "qlx/serializer/BaseSerializerDelegate.h"

namespace {

// The type identifiers of the items.
enum ItemType : int32_t {
    kBufferItem = 1,
    kFileItem = 2,
    kStringItem = 10,
    kNullItem = 11,
    kIntegerItem = 12,
    kDoubleItem = 13,
    kDateItem = 14,
    kBooleanItem = 15,
    kArrayItem = 20,
    kDictionaryItem = 21,
    kPackageIndexItem = 23,
};

constexpr uint32_t kReadPiece = 8192;
// The fewest bytes an item takes (identifier and version), and an entry of a
// dictionary (two items).
constexpr uint64_t kSmallestItem = 2;
constexpr uint64_t kSmallestEntry = 2 * kSmallestItem;

bool isIntegerNumber(BaseObject* object)
{
    return static_cast<BaseNumber*>(object)->kind() == BaseNumber::kindInteger;
}

bool isDoubleNumber(BaseObject* object)
{
    return static_cast<BaseNumber*>(object)->kind() == BaseNumber::kindDouble;
}

bool isBooleanNumber(BaseObject* object)
{
    return static_cast<BaseNumber*>(object)->kind() == BaseNumber::kindBoolean;
}

bool fileExists(BaseObject* object)
{
    auto* file = static_cast<BaseFile*>(object);
    file->attributes();  // reads the entry's status again
    return file->exists();
}

// A compact integer from its sign and magnitude: the bytes and their count.
uint32_t encodeCompact(bool negative, uint64_t magnitude, uint8_t bytes[9])
{
    const uint8_t sign = negative ? 0x80 : 0;
    if (magnitude < 64) {
        bytes[0] = static_cast<uint8_t>(sign | magnitude);
        return 1;
    }
    uint32_t k = 0;
    for (uint64_t rest = magnitude >> 3; rest; rest >>= 8)
        bytes[1 + k++] = static_cast<uint8_t>(rest);
    bytes[0] = static_cast<uint8_t>(sign | 0x40 | (k - 1) << 3 | (magnitude & 7));
    return 1 + k;
}

uint64_t reversedBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return __builtin_bswap64(bits);
}

double doubleFromReversedBits(uint64_t reversed)
{
    const uint64_t bits = __builtin_bswap64(reversed);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One level of container nesting, refused beyond the limit.
class NestingLevel {
public:
    explicit NestingLevel(uint32_t& depth) : depth_(depth)
    {
        if (depth_ >= BaseSerializer::kMaximumNesting)
            throw new IOException();
        ++depth_;
    }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    uint32_t& depth_;
};

}  // namespace

struct BaseSerializer::TypeRow {
    const char* className;
    int32_t identifier;
    // Null: every object of the class.
    bool (*fits)(BaseObject* object);
    void (BaseSerializer::*write)(BaseObject* object);
};

// Searched in this order when writing.
const BaseSerializer::TypeRow BaseSerializer::kTypeTable[] = {
    {"BaseString", kStringItem, nullptr, &BaseSerializer::writeString},
    {"BaseBuffer", kBufferItem, nullptr, &BaseSerializer::writeBuffer},
    {"BaseArray", kArrayItem, nullptr, &BaseSerializer::writeArray},
    {"BaseDictionary", kDictionaryItem, nullptr, &BaseSerializer::writeDictionary},
    {"BaseNumber", kIntegerItem, isIntegerNumber, &BaseSerializer::writeInteger},
    {"BaseNumber", kDoubleItem, isDoubleNumber, &BaseSerializer::writeDouble},
    {"BaseFile", kFileItem, fileExists, &BaseSerializer::writeFile},
    {"BaseNull", kNullItem, nullptr, &BaseSerializer::writeNothing},
    {"BaseDate", kDateItem, nullptr, &BaseSerializer::writeDate},
    {"BaseNumber", kBooleanItem, isBooleanNumber, &BaseSerializer::writeBoolean},
    {"BasePackageIndex", kPackageIndexItem, nullptr, &BaseSerializer::writePackageIndex},
};

BaseSerializer::BaseSerializer(IOAbstract* stream, BaseSerializerDelegate* delegate)
    : BaseThread(true),
      stream_(retain(stream)),
      filter_(new IOExceptionFilter(stream)),
      delegate_(delegate),
      receiveFolder_(retain(BaseFile::temporaryDirectory()))
{
}

BaseSerializer::~BaseSerializer()
{
    release(filter_);
    release(stream_);
    release(receiveFolder_);
    release(currentObject_);
}

const char* BaseSerializer::className() const
{
    return "BaseSerializer";
}

void BaseSerializer::fail()
{
    throw new IOException();
}

// ---- settings ------------------------------------------------------------------------------------

void BaseSerializer::setPackageIndexMode(int mode)
{
    baseOffset_ = mode == 1 ? stream_->tell() : 0;
    packageIndexMode_ = mode;
}

void BaseSerializer::setReceiveFolder(BaseString* path)
{
    setRetained(receiveFolder_, path);
}

void BaseSerializer::resetProgress(BaseObject* object)
{
    fileCount_ = 0;
    fileCountAgain_ = 0;
    byteCount_ = 0;
    setRetained(currentObject_, object);
}

void BaseSerializer::addProgress(int64_t files, int64_t bytes)
{
    const int64_t fileTotal = fileCount_ += files;
    const int64_t fileTotalAgain = fileCountAgain_ += files;
    const int64_t byteTotal = byteCount_ += bytes;
    if (delegate_)
        delegate_->serializerProgress(fileTotal, fileTotalAgain, byteTotal);
}

// ---- compact integers and raw bytes --------------------------------------------------------------

void BaseSerializer::readBytes(void* destination, uint32_t count)
{
    if (count && !filter_->readFully(destination, count))
        fail();
}

void BaseSerializer::writeBytes(const void* source, uint32_t count)
{
    if (count)
        filter_->write(source, count);
}

void BaseSerializer::writeCompactInt(int32_t value)
{
    writeCompactInt64(value);
}

void BaseSerializer::writeCompactInt64(int64_t value)
{
    uint8_t bytes[9];
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    writeBytes(bytes, encodeCompact(value < 0, magnitude, bytes));
}

int32_t BaseSerializer::readCompactInt()
{
    return static_cast<int32_t>(readCompactInt64());
}

int64_t BaseSerializer::readCompactInt64()
{
    uint8_t first;
    readBytes(&first, 1);
    uint64_t magnitude = first & 0x3F;
    if (first & 0x40) {
        uint8_t bytes[8];
        const uint32_t k = ((first >> 3) & 7) + 1;
        readBytes(bytes, k);
        uint64_t rest = 0;
        for (uint32_t i = k; i-- > 0;)
            rest = rest << 8 | bytes[i];
        magnitude = rest << 3 | (first & 7);
    }
    return static_cast<int64_t>((first & 0x80) ? 0 - magnitude : magnitude);
}

bool BaseSerializer::bytesLeft(uint64_t& left)
{
    // Only these streams' positions count the very bytes read here; a filter
    // may report those of the stream under it.
    if (!hasClassName(stream_, "BaseBuffer") && !hasClassName(stream_, "BaseFile"))
        return false;
    const int64_t position = stream_->tell();
    const int64_t size = stream_->size();
    if (position < 0 || size < position)
        return false;
    left = static_cast<uint64_t>(size - position);
    return true;
}

uint64_t BaseSerializer::checkedCount(int64_t count, int64_t limit, uint64_t minimumBytes)
{
    uint64_t left;
    if (count < 0 || count > limit || (bytesLeft(left) && static_cast<uint64_t>(count) * minimumBytes > left))
        fail();
    return static_cast<uint64_t>(count);
}

// ---- writing -------------------------------------------------------------------------------------

const BaseSerializer::TypeRow* BaseSerializer::rowFor(BaseObject* object)
{
    for (const TypeRow& row : kTypeTable) {
        if (hasClassName(object, row.className) && (!row.fits || row.fits(object)))
            return &row;
    }
    return nullptr;
}

bool BaseSerializer::isEncodable(BaseObject* object, uint32_t depth)
{
    const TypeRow* row = rowFor(object);
    if (!row)
        return false;
    switch (row->identifier) {
    case kArrayItem:
        if (depth >= kMaximumNesting)
            return false;
        for (BaseArray::ConstIterator it(static_cast<BaseArray*>(object)); it; it.next()) {
            if (!isEncodable(it.object(), depth + 1))
                return false;
        }
        return true;
    case kDictionaryItem:
        if (depth >= kMaximumNesting)
            return false;
        for (BaseDictionary::ConstIterator it(static_cast<BaseDictionary*>(object)); it; it.next()) {
            if (!isEncodable(it.object(), depth + 1))
                return false;
        }
        return true;
    case kFileItem: {
        // The context travels inside the attribute dictionary.
        BaseObject* context = static_cast<BaseFile*>(object)->context();
        return depth < kMaximumNesting && (!context || isEncodable(context, depth + 1));
    }
    case kPackageIndexItem:
        return static_cast<BasePackageIndex*>(object)->records() != nullptr;
    default:
        return true;
    }
}

bool BaseSerializer::writeObject(BaseObject* object)
{
    BaseAutoreleasePool pool;
    if (object && !isEncodable(object, 0))
        return false;
    try {
        encodeObject(object);
        filter_->flush();
        return true;
    } catch (IOException* exception) {
        release(exception);
        return false;
    }
}

bool BaseSerializer::writeObjectToStream(const BaseObject* object, IOAbstract* stream)
{
    if (!stream)
        return false;
    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(stream, nullptr));
    // Writing changes nothing of a value; only a file's stream is opened
    // and closed again.
    return serializer->writeObject(const_cast<BaseObject*>(object));
}

void BaseSerializer::encodeObject(BaseObject* object)
{
    if (!object)
        return;
    const TypeRow* row = rowFor(object);
    if (!row)
        fail();
    writeCompactInt(row->identifier);
    writeCompactInt(0);
    (this->*row->write)(object);
}

void BaseSerializer::writeString(BaseObject* object)
{
    auto* string = static_cast<BaseString*>(object);
    writeCompactInt64(string->length());
    writeBytes(string->bytes(), string->length());
}

void BaseSerializer::writeBuffer(BaseObject* object)
{
    auto* buffer = static_cast<BaseBuffer*>(object);
    writeCompactInt64(buffer->length());
    writeBytes(buffer->bytes(), buffer->length());
}

void BaseSerializer::writeArray(BaseObject* object)
{
    auto* array = static_cast<BaseArray*>(object);
    BaseArray::ConstIterator it(array);
    writeCompactInt64(array->count());
    for (; it; it.next())
        encodeObject(it.object());
}

void BaseSerializer::writeDictionary(BaseObject* object)
{
    auto* dictionary = static_cast<BaseDictionary*>(object);
    BaseDictionary::ConstIterator it(dictionary);
    writeCompactInt64(dictionary->count());
    for (; it; it.next()) {
        encodeObject(it.key());
        encodeObject(it.object());
    }
}

void BaseSerializer::writeInteger(BaseObject* object)
{
    writeCompactInt64(static_cast<BaseNumber*>(object)->longLongValue());
}

void BaseSerializer::writeReversedDouble(double value)
{
    writeCompactInt64(static_cast<int64_t>(reversedBits(value)));
}

void BaseSerializer::writeDouble(BaseObject* object)
{
    writeReversedDouble(static_cast<BaseNumber*>(object)->doubleValue());
}

void BaseSerializer::writeNothing(BaseObject*) {}

void BaseSerializer::writeDate(BaseObject* object)
{
    writeReversedDouble(static_cast<BaseDate*>(object)->seconds());
}

void BaseSerializer::writeBoolean(BaseObject* object)
{
    writeCompactInt(static_cast<BaseNumber*>(object)->boolValue() ? 1 : 0);
}

void BaseSerializer::writePackageIndex(BaseObject* object)
{
    if (!static_cast<BasePackageIndex*>(object)->writeTo(stream_, false))
        fail();
}

// ---- reading -------------------------------------------------------------------------------------

BaseObject* BaseSerializer::readObject()
{
    BaseObject* object = nullptr;
    try {
        BaseAutoreleasePool pool;
        object = retain(decodeItem());
    } catch (IOException* exception) {
        release(exception);
    }
    return autorelease(object);
}

BaseObject* BaseSerializer::readObjectFromStream(IOAbstract* stream)
{
    if (!stream)
        return nullptr;
    BaseRef<BaseSerializer> serializer = adoptRef(new BaseSerializer(stream, nullptr));
    serializer->valuesOnly_ = true;
    return serializer->readObject();
}

bool BaseSerializer::startReading()
{
    return start();
}

void BaseSerializer::run()
{
    while (isRunning()) {
        BaseAutoreleasePool pool;
        BaseObject* object = readObject();
        if (!object)
            break;
        if (delegate_)
            delegate_->serializerDidReadObject(object);
    }
}

BaseObject* BaseSerializer::decodeItem()
{
    const int32_t identifier = readCompactInt();
    const int32_t version = readCompactInt();
    if ((version & 0xFF) != 0)
        return nullptr;
    switch (identifier) {
    case kStringItem: return readString();
    case kBufferItem: return readBuffer();
    case kArrayItem: return readArray();
    case kDictionaryItem: return readDictionary();
    case kIntegerItem: return new (0) BaseNumber(static_cast<long long>(readCompactInt64()));
    case kDoubleItem: return new (0) BaseNumber(readReversedDouble());
    case kFileItem: return readFile();
    case kNullItem: return BaseNull::null();
    case kDateItem: return new (0) BaseDate(readReversedDouble());
    case kBooleanItem: return new (0) BaseNumber(readCompactInt() != 0);
    case kPackageIndexItem: return readPackageIndex();
    default: return nullptr;
    }
}

BaseObject* BaseSerializer::decodeRequiredItem()
{
    BaseObject* object = decodeItem();
    if (!object)
        fail();
    return object;
}

template <class Append>
void BaseSerializer::readInPieces(uint64_t length, Append append)
{
    char block[kReadPiece];
    for (uint64_t missing = length; missing > 0;) {
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(missing, sizeof block));
        readBytes(block, count);
        append(block, count);
        missing -= count;
    }
}

BaseString* BaseSerializer::readString()
{
    const uint64_t length = checkedCount(readCompactInt64(), kMaximumLength, 1);
    uint64_t left;
    // Sized at once when the stream holds the bytes; otherwise grown as
    // they arrive.
    auto* string = new (0) BaseString(bytesLeft(left) ? static_cast<uint32_t>(length) : 0u);
    readInPieces(length, [string](const char* bytes, uint32_t count) {
        string->appendBytes(bytes, static_cast<int>(count));
    });
    return string;
}

BaseObject* BaseSerializer::readBuffer()
{
    const uint64_t length = checkedCount(readCompactInt64(), kMaximumLength, 1);
    uint64_t left;
    auto* buffer = new (0) BaseBuffer(bytesLeft(left) ? static_cast<uint32_t>(length) : 0u);
    readInPieces(length, [buffer](const char* bytes, uint32_t count) {
        if (buffer->appendBytes(bytes, count) == 0)
            fail();
    });
    return buffer;
}

BaseArray* BaseSerializer::readArray()
{
    NestingLevel level(depth_);
    const uint64_t count = checkedCount(readCompactInt64(), kMaximumCount, kSmallestItem);
    auto* array = new (0) BaseArray();
    for (uint64_t i = 0; i < count; ++i) {
        BaseAutoreleasePool pool;
        array->addObject(decodeRequiredItem());
    }
    return array;
}

BaseDictionary* BaseSerializer::readDictionary()
{
    NestingLevel level(depth_);
    const uint64_t count = checkedCount(readCompactInt64(), kMaximumCount, kSmallestEntry);
    auto* dictionary = new (0) BaseDictionary();
    for (uint64_t i = 0; i < count; ++i) {
        BaseAutoreleasePool pool;
        BaseObject* key = decodeRequiredItem();
        // Keys are texts: anything else would be taken for one.
        if (!hasClassName(key, "BaseString"))
            fail();
        dictionary->setObjectForKey(decodeRequiredItem(), static_cast<BaseString*>(key));
    }
    return dictionary;
}

double BaseSerializer::readReversedDouble()
{
    return doubleFromReversedBits(static_cast<uint64_t>(readCompactInt64()));
}

BaseObject* BaseSerializer::readPackageIndex()
{
    auto* index = new (0) BasePackageIndex(stream_);
    if (!index->isValid())
        fail();
    return index;
}
