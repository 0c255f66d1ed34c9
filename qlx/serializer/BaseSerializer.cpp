#include "qlx/serializer/BaseSerializer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>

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
#include "qlx/serializer/ClassItemTypes.h"

namespace {

using enum ClassItemTypes::ItemType;

constexpr uint32_t kReadPiece = 8192;
// Writes gather in a block of this size before they go to the stream.
constexpr uint32_t kWriteBlock = 8192;
// The fewest bytes an item takes (identifier and version), and an entry of a
// dictionary (two items).
constexpr uint64_t kSmallestItem = 2;
constexpr uint64_t kSmallestEntry = 2 * kSmallestItem;
// Slots (or buckets) reserved at once for an array (or a dictionary) read
// from a stream that cannot tell how many bytes it still holds; more grow as
// the items arrive.
constexpr uint32_t kBlindCapacity = 1024;

// The longest compact integer.
constexpr uint32_t kLongestCompact = 9;

// A compact integer: its bytes and their count. The bytes have room for
// kLongestCompact, all of which may be written.
uint32_t encodeCompact(int64_t value, uint8_t* bytes)
{
    const uint8_t sign = value < 0 ? 0x80 : 0;
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (magnitude < 64) {
        bytes[0] = static_cast<uint8_t>(sign | magnitude);
        return 1;
    }
    // The magnitude shifted by three, least significant byte first: all
    // eight go out, the first k count.
    const uint64_t rest = magnitude >> 3;
    const auto k = static_cast<uint32_t>((64 - __builtin_clzll(rest) + 7) / 8);
    const uint64_t littleEndian = std::endian::native == std::endian::little ? rest : __builtin_bswap64(rest);
    std::memcpy(bytes + 1, &littleEndian, sizeof littleEndian);
    bytes[0] = static_cast<uint8_t>(sign | 0x40 | (k - 1) << 3 | (magnitude & 7));
    return 1 + k;
}

// A compact integer from its first byte and the eight bytes after it (of
// which only those it announces count); `used` receives how many of the eight
// it takes.
int64_t decodeCompact(uint8_t first, const uint8_t* following, uint32_t& used)
{
    uint64_t magnitude = first & 0x3F;
    used = 0;
    if (first & 0x40) {
        used = ((first >> 3) & 7) + 1;
        uint64_t rest;
        std::memcpy(&rest, following, sizeof rest);
        if (std::endian::native != std::endian::little)
            rest = __builtin_bswap64(rest);
        if (used < 8)
            rest &= (uint64_t(1) << (8 * used)) - 1;
        magnitude = rest << 3 | (first & 7);
    }
    return static_cast<int64_t>((first & 0x80) ? 0 - magnitude : magnitude);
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

// Runs an action when the scope ends, however it ends.
template <class Action>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Action action) : action_(action) {}
    ~AtScopeEnd() { action_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Action action_;
};

}  // namespace

BaseSerializer::BaseSerializer(IOAbstract* stream, BaseSerializerDelegate* delegate)
    : BaseThread(true),
      stream_(retain(stream)),
      filter_(new IOExceptionFilter(stream)),
      delegate_(delegate),
      receiveFolder_(retain(BaseFile::temporaryDirectory())),
      // Only these streams' positions count the very bytes read here; a
      // filter may report those of the stream under it.
      streamTellsBytesLeft_(hasClassName(stream, "BaseBuffer") || hasClassName(stream, "BaseFile")),
      memory_(typeid(*stream) == typeid(BaseBuffer) ? static_cast<BaseBuffer*>(stream) : nullptr)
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

bool BaseSerializer::beginInPlaceReading()
{
    if (!memory_ || inPlace_ || !memory_->bytes())
        return false;
    const auto* start = reinterpret_cast<const uint8_t*>(memory_->bytes());
    next_ = start + memory_->tell();
    end_ = start + memory_->length();
    inPlace_ = true;
    return true;
}

void BaseSerializer::endInPlaceReading()
{
    if (!inPlace_)
        return;
    inPlace_ = false;
    // Back to where the in-place reading got: within the buffer.
    (void)memory_->seek(next_ - reinterpret_cast<const uint8_t*>(memory_->bytes()));
}

void BaseSerializer::readBytes(void* destination, uint32_t count)
{
    if (inPlace_) {
        // What the buffer does not hold would fail the stream's read too.
        if (static_cast<uint64_t>(end_ - next_) < count)
            fail();
        std::memcpy(destination, next_, count);
        next_ += count;
        return;
    }
    if (count && !filter_->readFully(destination, count))
        fail();
}

void BaseSerializer::writeBytes(const void* source, uint32_t count)
{
    if (!buffering_) {
        if (count)
            (void)filter_->write(source, count);  // the exception filter throws on a failure
        return;
    }
    if (count > kWriteBlock - writeLength_) {
        flushWrites();
        if (count >= kWriteBlock) {
            (void)filter_->write(source, count);  // the exception filter throws on a failure
            return;
        }
    }
    std::memcpy(writeBlock_.get() + writeLength_, source, count);
    writeLength_ += count;
}

void BaseSerializer::flushWrites()
{
    const uint32_t count = writeLength_;
    writeLength_ = 0;
    if (count)
        (void)filter_->write(writeBlock_.get(), count);  // the exception filter throws on a failure
}

void BaseSerializer::writeCompactInt(int32_t value)
{
    writeCompactInt64(value);
}

void BaseSerializer::writeCompactInt64(int64_t value)
{
    if (buffering_ && kWriteBlock - writeLength_ >= kLongestCompact) {
        writeLength_ += encodeCompact(value, writeBlock_.get() + writeLength_);
        return;
    }
    uint8_t bytes[kLongestCompact];
    writeBytes(bytes, encodeCompact(value, bytes));
}

int32_t BaseSerializer::readCompactInt()
{
    return static_cast<int32_t>(readCompactInt64());
}

int64_t BaseSerializer::readCompactInt64()
{
    uint32_t used;
    if (inPlace_ && end_ - next_ > kLongestCompact) {
        const int64_t value = decodeCompact(next_[0], next_ + 1, used);
        next_ += 1 + used;
        return value;
    }
    uint8_t first;
    readBytes(&first, 1);
    uint8_t following[kLongestCompact - 1] = {};
    if (first & 0x40)
        readBytes(following, ((first >> 3) & 7) + 1);
    return decodeCompact(first, following, used);
}

bool BaseSerializer::bytesLeft(uint64_t& left)
{
    if (inPlace_) {
        left = static_cast<uint64_t>(end_ - next_);
        return true;
    }
    if (!streamTellsBytesLeft_)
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

bool BaseSerializer::isEncodable(BaseObject* object, uint32_t depth)
{
    switch (itemTypes_.itemTypeOf(object)) {
    case kNoItem:
        return false;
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
    // The items gather in the block, which goes to the stream when full and
    // at the end; a failed write drops what is left in it.
    // A write started from a delegate's call inside another one adds to
    // the same block, after the bytes already in it.
    const bool outermost = !buffering_;
    // What a buffer held before a write that only appends to it; -1 when the
    // write cannot be taken back.
    const int64_t undoLength = outermost ? appendOnlyLength() : -1;
    // A write that can be taken back finds a refused object while it writes;
    // any other is checked whole before a byte goes out.
    if (object && undoLength < 0 && !isEncodable(object, 0))
        return false;
    if (!writeBlock_)
        writeBlock_.reset(new uint8_t[kWriteBlock]);
    buffering_ = true;
    if (outermost)
        uncheckedRoot_ = undoLength < 0 ? nullptr : object;
    const AtScopeEnd endOfWrite([this, outermost] {
        if (outermost) {
            buffering_ = false;
            writeLength_ = 0;
            uncheckedRoot_ = nullptr;
        }
    });
    try {
        encodeObject(object);
        flushWrites();
        (void)filter_->flush();  // the exception filter throws on a failure
        return true;
    } catch (IOException* exception) {
        release(exception);
        if (undoLength >= 0)
            memory_->setLength(static_cast<uint32_t>(undoLength));
        return false;
    }
}

int64_t BaseSerializer::appendOnlyLength() const
{
    // At its end, a buffer's writes add after its bytes whether it appends or
    // overwrites, so cutting it back undoes them.
    if (!memory_ || !memory_->bytes() || memory_->tell() != memory_->length())
        return -1;
    return memory_->length();
}

void BaseSerializer::checkBeforeSideEffects()
{
    // A file is read and reported, a package index emptied: neither is done
    // for a write that is then refused.
    BaseObject* root = uncheckedRoot_;
    uncheckedRoot_ = nullptr;
    if (root && !isEncodable(root, 0))
        fail();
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
    const ClassItemTypes::ItemType type = itemTypes_.itemTypeOf(object);
    if (type == kNoItem)
        fail();
    // Every identifier is below 64 and every version 0: one byte each.
    const uint8_t header[2] = {static_cast<uint8_t>(type), 0};
    writeBytes(header, sizeof header);
    switch (type) {
    case kStringItem: writeString(static_cast<BaseString*>(object)); break;
    case kBufferItem: writeBuffer(static_cast<BaseBuffer*>(object)); break;
    case kArrayItem: writeArray(static_cast<BaseArray*>(object)); break;
    case kDictionaryItem: writeDictionary(static_cast<BaseDictionary*>(object)); break;
    case kIntegerItem: writeCompactInt64(static_cast<BaseNumber*>(object)->longLongValue()); break;
    case kDoubleItem: writeReversedDouble(static_cast<BaseNumber*>(object)->doubleValue()); break;
    case kFileItem:
        checkBeforeSideEffects();
        writeFile(static_cast<BaseFile*>(object));
        break;
    case kNullItem: break;
    case kDateItem: writeReversedDouble(static_cast<BaseDate*>(object)->seconds()); break;
    case kBooleanItem: writeCompactInt(static_cast<BaseNumber*>(object)->boolValue() ? 1 : 0); break;
    case kPackageIndexItem:
        checkBeforeSideEffects();
        writePackageIndex(static_cast<BasePackageIndex*>(object));
        break;
    case kNoItem: break;
    }
}

void BaseSerializer::writeString(BaseString* string)
{
    writeCompactInt64(string->length());
    writeBytes(string->bytes(), string->length());
}

void BaseSerializer::writeBuffer(BaseBuffer* buffer)
{
    writeCompactInt64(buffer->length());
    writeBytes(buffer->bytes(), buffer->length());
}

void BaseSerializer::writeArray(BaseArray* array)
{
    NestingLevel level(writeDepth_);
    BaseArray::ConstIterator it(array);
    writeCompactInt64(array->count());
    for (; it; it.next())
        encodeObject(it.object());
}

void BaseSerializer::writeDictionary(BaseDictionary* dictionary)
{
    NestingLevel level(writeDepth_);
    BaseDictionary::ConstIterator it(dictionary);
    writeCompactInt64(dictionary->count());
    for (; it; it.next()) {
        encodeObject(it.key());
        encodeObject(it.object());
    }
}

void BaseSerializer::writeReversedDouble(double value)
{
    writeCompactInt64(static_cast<int64_t>(reversedBits(value)));
}

void BaseSerializer::writePackageIndex(BasePackageIndex* index)
{
    // The index writes to the stream itself, after what came before it.
    flushWrites();
    if (!index->writeTo(stream_, false))
        fail();
}

// ---- reading -------------------------------------------------------------------------------------

// The readers below return objects their caller owns, released by a BaseRef
// when a failure unwinds, so a read needs no pool per value.

BaseObject* BaseSerializer::readObject()
{
    // A buffer's bytes are decoded where they are; its position follows
    // when the read ends, however it ends.
    const bool inPlace = beginInPlaceReading();
    const bool outermost = readDepth_++ == 0;
    const AtScopeEnd endOfRead([this, inPlace, outermost] {
        if (inPlace)
            endInPlaceReading();
        if (outermost)
            sharedKeys_.clear();
        --readDepth_;
    });
    BaseObject* object = nullptr;
    try {
        object = decodeItem();
    } catch (IOException* exception) {
        release(exception);
    }
    // An object whose files could not be put in place is not delivered; the
    // full batches handed over while reading are in place before the rest.
    if (outermost) {
        // Files that came after a batch that failed are discarded whole.
        const bool handedOver = committer_.waitForCommits();
        if (!handedOver)
            receivedFiles_.discard();
        if (!(handedOver && receivedFiles_.commit()) && object) {
            release(object);
            object = nullptr;
        }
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
        if (!object) {
            if (delegate_)
                delegate_->serializerDidStopReading();
            break;
        }
        if (delegate_)
            delegate_->serializerDidReadObject(object);
    }
}

BaseObject* BaseSerializer::decodeItem()
{
    switch (readItemType()) {
    case kStringItem: return readString();
    case kBufferItem: return readBuffer();
    case kArrayItem: return readArray();
    case kDictionaryItem: return readDictionary();
    case kIntegerItem: {
        const int64_t value = readCompactInt64();
        return new BaseNumber(static_cast<long long>(value));
    }
    case kDoubleItem: {
        const double value = readReversedDouble();
        return new BaseNumber(value);
    }
    case kFileItem: return readWithStream(&BaseSerializer::readFile);
    case kNullItem: return retain(BaseNull::null());
    case kDateItem: {
        const double seconds = readReversedDouble();
        return new BaseDate(seconds);
    }
    case kBooleanItem: {
        const bool value = readCompactInt() != 0;
        return new BaseNumber(value);
    }
    case kPackageIndexItem: return readWithStream(&BaseSerializer::readPackageIndex);
    default: return nullptr;
    }
}

int32_t BaseSerializer::readItemType()
{
    // Nearly every header is two one-byte compact integers, version 0.
    if (inPlace_ && end_ - next_ >= 2 && ((next_[0] | next_[1]) & 0xC0) == 0) {
        const int32_t identifier = next_[0];
        const int32_t version = next_[1];
        next_ += 2;
        return version == 0 ? identifier : kNoItem;
    }
    const int32_t identifier = readCompactInt();
    const int32_t version = readCompactInt();
    return (version & 0xFF) == 0 ? identifier : kNoItem;
}

BaseObject* BaseSerializer::decodeRequiredItem()
{
    BaseObject* object = decodeItem();
    if (!object)
        fail();
    return object;
}

BaseObject* BaseSerializer::readWithStream(BaseObject* (BaseSerializer::*read)())
{
    const bool inPlace = inPlace_;
    endInPlaceReading();
    const AtScopeEnd resume([this, inPlace] {
        if (inPlace)
            (void)beginInPlaceReading();  // it was in place before
    });
    BaseAutoreleasePool pool;
    return retain((this->*read)());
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
    return readStringOfLength(checkedCount(readCompactInt64(), kMaximumLength, 1));
}

BaseString* BaseSerializer::readStringOfLength(uint64_t length)
{
    if (inPlace_) {
        // checkedCount made sure the buffer holds the bytes.
        auto* string = BaseString::newWithText(reinterpret_cast<const char*>(next_), static_cast<uint32_t>(length));
        next_ += length;
        return string;
    }
    uint64_t left;
    // Sized at once when the stream holds the bytes; otherwise grown as
    // they arrive.
    BaseRef<BaseString> string = adoptRef(new BaseString(bytesLeft(left) ? static_cast<uint32_t>(length) : 0u));
    readInPieces(length, [&string](const char* bytes, uint32_t count) {
        string->appendBytes(bytes, static_cast<int>(count));
    });
    return string.take();
}

BaseString* BaseSerializer::readKey()
{
    // Keys are texts: any other item refuses the dictionary.
    if (readItemType() != kStringItem)
        fail();
    const uint64_t length = checkedCount(readCompactInt64(), kMaximumLength, 1);
    if (length > SharedKeys::kLongestKey)
        return readStringOfLength(length);
    if (inPlace_) {
        // checkedCount made sure the buffer holds the bytes.
        BaseString* key = sharedKeys_.key(reinterpret_cast<const char*>(next_), static_cast<uint32_t>(length));
        next_ += length;
        return key;
    }
    char bytes[SharedKeys::kLongestKey];
    readBytes(bytes, static_cast<uint32_t>(length));
    return sharedKeys_.key(bytes, static_cast<uint32_t>(length));
}

BaseObject* BaseSerializer::readBuffer()
{
    const uint64_t length = checkedCount(readCompactInt64(), kMaximumLength, 1);
    if (inPlace_) {
        BaseRef<BaseBuffer> buffer = adoptRef(new BaseBuffer(next_, static_cast<uint32_t>(length)));
        if (buffer->length() != length)
            fail();
        next_ += length;
        return buffer.take();
    }
    uint64_t left;
    BaseRef<BaseBuffer> buffer = adoptRef(new BaseBuffer(bytesLeft(left) ? static_cast<uint32_t>(length) : 0u));
    readInPieces(length, [&buffer](const char* bytes, uint32_t count) {
        if (buffer->appendBytes(bytes, count) == 0)
            fail();
    });
    return buffer.take();
}

BaseArray* BaseSerializer::readArray()
{
    NestingLevel level(depth_);
    const uint64_t count = checkedCount(readCompactInt64(), kMaximumCount, kSmallestItem);
    uint64_t left;
    const auto capacity =
        static_cast<uint32_t>(bytesLeft(left) ? count : std::min<uint64_t>(count, kBlindCapacity));
    BaseRef<BaseArray> array = adoptRef(BaseArray::newWithSlots(capacity));
    for (uint64_t i = 0; i < count; ++i) {
        // Handed over at once: nothing can fail between the two steps.
        BaseObject* item = decodeRequiredItem();
        array->addOwnedObjects(&item, 1);
    }
    return array.take();
}

BaseDictionary* BaseSerializer::readDictionary()
{
    NestingLevel level(depth_);
    const uint64_t count = checkedCount(readCompactInt64(), kMaximumCount, kSmallestEntry);
    uint64_t left;
    // The buckets made once, for the count, with the dictionary.
    const auto buckets =
        static_cast<uint32_t>(bytesLeft(left) ? count : std::min<uint64_t>(count, kBlindCapacity));
    BaseRef<BaseDictionary> dictionary = adoptRef(BaseDictionary::newWithBuckets(buckets));
    for (uint64_t i = 0; i < count; ++i) {
        BaseRef<BaseString> key = adoptRef(readKey());
        BaseObject* value = decodeRequiredItem();
        // Both handed over at once: nothing can fail between the two steps.
        dictionary->setOwnedObjectForOwnedKey(value, key.take());
    }
    return dictionary.take();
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
