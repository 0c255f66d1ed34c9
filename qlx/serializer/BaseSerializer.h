// BaseSerializer, the binary object format of the base library: base values
// written to a byte stream and read back, the wire format of the distant-object
// transport and the binary form (format word 0x80) in which values are saved
// to and loaded from files and buffers.
//
// An item is a compact type identifier, a compact version (always 0) and a
// payload:
//     10 string       compact length, the bytes
//      1 buffer       compact length, the bytes
//     20 array        compact count, one item per element
//     21 dictionary   compact count, a key item and a value item per entry
//     12 integer      the value as a compact integer
//     13 double       the IEEE bits byte-reversed, as a compact integer
//      2 file         the attribute dictionary item, then the file's bytes
//                     from "fa_to" to "fa_size", raw
//     11 null         nothing
//     14 date         the seconds, encoded like a double
//     15 boolean      compact 0 or 1
//     23 package index  the index's own block (BasePackageIndex)
//
// The compact integer: sign and magnitude, little-endian, one to nine bytes.
// First byte bit 7 the sign; bit 6 clear: bits 0-5 are the whole magnitude;
// bit 6 set: bits 0-2 are its low three bits, bits 3-5 hold k - 1, and k bytes
// follow with the magnitude shifted right by three. 100 is 44 0C, -5 is 85.
//
// Failures: every stream failure inside the serializer raises an IOException
// (through an IOExceptionFilter), caught at writeObject and readObject, which
// answer false or null. The stream is then somewhere inside an item and is to
// be dropped.
//
// What is read from a stream is checked before anything is allocated for it:
// lengths and counts against the bytes left (when the stream is a buffer or a
// file) and against kMaximumLength / kMaximumCount, nesting against
// kMaximumNesting; otherwise the bytes are taken as they arrive, so memory
// grows only with what the peer really sent. A received file's "fa_name" and
// "fa_ctx" must stay inside the receiving folder (BaseFile::receivedFilePath).
//
// Writing refuses, with nothing written, an object that has no item (a class
// outside the table, a missing file, a package index read from a stream) or
// nests deeper than kMaximumNesting, wherever it stands: a buffer written at
// its end is cut back to where it was, any other stream gets no byte before
// the object has been checked whole.
//
// One thread writes, and one (the reading thread or a caller) reads; the
// delegate is called on that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/StagedWriteBatch.h"
#include "qlx/files/StagedWriteCommitter.h"
#include "qlx/serializer/ClassItemTypes.h"
#include "qlx/serializer/SharedKeys.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseBuffer;
class BaseDate;
class BaseDictionary;
class BaseFile;
class BasePackageIndex;
class BaseSerializerDelegate;
class BaseString;
class IOAbstract;
class IOExceptionFilter;

class BaseSerializer : public BaseObject, public BaseThread {
public:
    // Deepest nesting of containers read or written (an empty container is a
    // level).
    static constexpr uint32_t kMaximumNesting = 512;
    // Longest string or buffer read.
    static constexpr int64_t kMaximumLength = int64_t(256) << 20;
    // Most elements or entries of one container read.
    static constexpr int64_t kMaximumCount = int64_t(1) << 24;

    // Wraps the stream (retained, not null) in an IOExceptionFilter; the
    // delegate (may be null) is not retained. Receive folder: the temporary folder; normal
    // mode; counters 0.
    BaseSerializer(IOAbstract* stream, BaseSerializerDelegate* delegate);
    ~BaseSerializer() override;

    BaseSerializer(const BaseSerializer&) = delete;
    BaseSerializer& operator=(const BaseSerializer&) = delete;

    // ---- writing ------------------------------------------------------------------
    // Writes the object's item and flushes. False, with nothing written, for
    // an object that has no item; false when the stream fails. Null writes
    // nothing (true).
    [[nodiscard]] bool writeObject(BaseObject* object);
    // Writes one object to the stream with a serializer of its own: the
    // binary writer of BaseObject::writeTo.
    [[nodiscard]] static bool writeObjectToStream(const BaseObject* object, IOAbstract* stream);

    // ---- reading ------------------------------------------------------------------
    // The next object, owned by the caller's pool; null at the end of the
    // stream, on any error, for an unknown identifier (its payload stays
    // unread) or a version whose low byte is not 0.
    BaseObject* readObject();
    // One object read with a serializer of its own, without delegate, values
    // only: a file item is refused (null), so loading bytes never writes a
    // file. The binary reader of BaseObject::objectWithBuffer.
    static BaseObject* readObjectFromStream(IOAbstract* stream);
    // Starts the reading thread: it reads objects and hands each to the
    // delegate until a read gives null (the delegate is told,
    // serializerDidStopReading) or the thread is stopped. A stop waits
    // for the read in progress: the owner ends the stream first (closes a
    // socket) when data may not come.
    [[nodiscard]] bool startReading();

    // ---- settings -----------------------------------------------------------------
    // Mode 1 (package index): file items are skipped and reported to the
    // delegate with "fo_pk", their offset from the stream position taken
    // now. Any other value: normal mode, base offset 0.
    void setPackageIndexMode(int mode);
    int packageIndexMode() const { return packageIndexMode_; }
    // Where received files go (retained).
    void setReceiveFolder(BaseString* path);
    BaseString* receiveFolder() const { return receiveFolder_; }
    // Sets the three counters to 0 and keeps the object (retained, or none) as
    // the one being transferred.
    void resetProgress(BaseObject* object);
    BaseObject* currentObject() const { return currentObject_; }

    // ---- payload writers and readers ----------------------------------------------
    // Only inside writeObject and readObject: a failure raises an IOException.
    // Writes the object's item; null writes nothing.
    void encodeObject(BaseObject* object);
    // The 32-bit and 64-bit forms give the same bytes for the same value; the
    // 32-bit reader keeps the low 32 bits of whatever it reads.
    void writeCompactInt(int32_t value);
    void writeCompactInt64(int64_t value);
    int32_t readCompactInt();
    int64_t readCompactInt64();

    const char* className() const override;

protected:
    void run() override;

private:
    // The object and everything in it has an item.
    bool isEncodable(BaseObject* object, uint32_t depth);
    // The length of the stream when it is a buffer that a write only appends
    // to (it is read up to its end), so that cutting it undoes the write;
    // else -1.
    int64_t appendOnlyLength() const;
    // Before an item that acts outside the stream (a file read, a package
    // index emptied): the object being written unchecked is checked whole.
    void checkBeforeSideEffects();

    void writeString(BaseString* string);
    void writeBuffer(BaseBuffer* buffer);
    void writeArray(BaseArray* array);
    void writeDictionary(BaseDictionary* dictionary);
    void writeFile(BaseFile* file);
    void writePackageIndex(BasePackageIndex* index);
    void writeReversedDouble(double value);

    // The readers answer objects the caller owns.
    // An item; null for an unknown identifier or version.
    BaseObject* decodeItem();
    // An item's identifier; kNoItem (no row) when its version's low byte is
    // not 0.
    int32_t readItemType();
    // An item inside a container or file item: null raises.
    BaseObject* decodeRequiredItem();
    // A reader of an item that uses the stream itself or the delegate (file
    // item, package index): the stream's position is brought up to date
    // first, and what the reader leaves in the pool goes with a pool of its own.
    BaseObject* readWithStream(BaseObject* (BaseSerializer::*read)());
    BaseString* readString();
    BaseString* readStringOfLength(uint64_t length);
    // A dictionary key: a string item, anything else raises. Short keys
    // are shared by the dictionaries of one read.
    BaseString* readKey();
    BaseObject* readBuffer();
    BaseArray* readArray();
    BaseDictionary* readDictionary();
    double readReversedDouble();
    // Pool-owned results.
    BaseObject* readFile();
    BaseObject* receiveFile(BaseDictionary* attributes, int64_t size);
    BaseObject* skipPackagedFile(BaseDictionary* attributes, int64_t size);
    BaseObject* readPackageIndex();

    // Raises the IOException that ends a write or a read.
    [[noreturn]] static void fail();
    // A length or count read from the stream: refused when negative, above
    // the limit, or when the stream holds fewer than count * minimumBytes.
    uint64_t checkedCount(int64_t count, int64_t limit, uint64_t minimumBytes);
    // The bytes left in the stream when it can tell (a buffer or a file).
    [[nodiscard]] bool bytesLeft(uint64_t& left);
    void readBytes(void* destination, uint32_t count);
    // While a read of a BaseBuffer runs, its bytes are decoded in place
    // between next_ and end_, and its position is set when the read ends.
    // Begin answers whether it began (the stream is a BaseBuffer with bytes,
    // not already being read in place).
    [[nodiscard]] bool beginInPlaceReading();
    void endInPlaceReading();
    // Reads `length` bytes in pieces, handing each to `append`.
    template <class Append>
    void readInPieces(uint64_t length, Append append);
    // Inside writeObject into the write block, otherwise straight to the stream.
    void writeBytes(const void* source, uint32_t count);
    // Hands what the write block holds to the stream.
    void flushWrites();
    // Adds to the counters and reports them to the delegate.
    void addProgress(int64_t files, int64_t bytes);

    IOAbstract* stream_;
    IOExceptionFilter* filter_;
    BaseSerializerDelegate* delegate_;
    BaseObject* currentObject_ = nullptr;
    std::atomic<int64_t> fileCount_ {0};
    std::atomic<int64_t> fileCountAgain_ {0};
    std::atomic<int64_t> byteCount_ {0};
    BaseString* receiveFolder_;
    int packageIndexMode_ = 0;
    int64_t baseOffset_ = 0;
    // Set for the loader of buffers and files: file items are refused.
    bool valuesOnly_ = false;
    // Container nesting of the read, and of the write (the writing thread's).
    uint32_t depth_ = 0;
    uint32_t writeDepth_ = 0;
    // The writing thread's.
    ClassItemTypes itemTypes_;
    // The outermost object of a write that can be taken back, until it is
    // checked whole (see checkBeforeSideEffects).
    BaseObject* uncheckedRoot_ = nullptr;
    // The stream is a buffer or a file, whose position and size tell the
    // bytes it still holds.
    bool streamTellsBytesLeft_;
    // The stream when it is exactly a BaseBuffer (read in place), else null.
    BaseBuffer* memory_;
    bool inPlace_ = false;
    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
    // The keys of the read in progress (the outermost readObject empties it).
    SharedKeys sharedKeys_;
    uint32_t readDepth_ = 0;
    // Files received whole but not yet in place: the outermost readObject
    // puts them in place, with one flush of the disk, before it returns
    // (also when it fails, so that a cut stream keeps the files it brought
    // whole). A batch that fills up goes to the committer, whose commits the
    // outermost readObject waits for; destroyed first, it finishes the ones
    // it was given.
    StagedWriteBatch receivedFiles_;
    StagedWriteCommitter committer_;
    // Made by the first writeObject; used while one runs.
    std::unique_ptr<uint8_t[]> writeBlock_;
    uint32_t writeLength_ = 0;
    bool buffering_ = false;
};
