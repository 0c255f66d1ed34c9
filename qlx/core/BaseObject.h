// Object model. The root class of the base library QLX.
//
// Ownership (manual reference counting):
//   - an object made with a plain `new` has count 1 and belongs to its creator;
//   - factories allocate with hint 0 (`new (0) T(...)`): the result belongs to
//     the calling thread's top autorelease pool (or to the caller when the
//     thread has no pool);
//   - `copy` returns an object owned by the caller;
//   - containers retain what they store; getters return borrowed objects.
//
// `BaseObject` must be the first (primary) base of every class derived from
// it: the pool-aware allocation recognises a new object by its address.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class BaseArray;
class BaseBuffer;
class BaseString;
class BaseDictionary;
class BaseTextWriter;
class BaseLockableCollection;
class IOAbstract;
template <class T>
class BaseTypedArray;

// The format word of BaseObject::toString and the output operations.
// The low three bits choose the format:
constexpr uint32_t BaseFormatDebug = 0;
constexpr uint32_t BaseFormatJSON = 1;
constexpr uint32_t BaseFormatQuotedPropertyList = 2;
constexpr uint32_t BaseFormatXMLPropertyList = 3;
constexpr uint32_t BaseFormatRaw = 4;
constexpr uint32_t BaseFormatMask = 7;
// Header bits: a comment line before the text naming the class ("%s "), the
// address ("@%p "), the entry count of a collection ("%d entries "), the hash
// ("H`%08X "), the lock marker of a collection and the reference count
// ("RC=%d ").
constexpr uint32_t BaseFormatHeaderClassName = 0x08;
constexpr uint32_t BaseFormatHeaderAddress = 0x10;
constexpr uint32_t BaseFormatHeaderCount = 0x20;
constexpr uint32_t BaseFormatHeaderHash = 0x40;
constexpr uint32_t BaseFormatHeaderLock = 0x400;
constexpr uint32_t BaseFormatHeaderRetainCount = 0x800;
constexpr uint32_t BaseFormatHeaderBits = 0xC78;
// The binary object format (file and stream output only).
constexpr uint32_t BaseFormatBinary = 0x80;
// No spaces or line breaks between items.
constexpr uint32_t BaseFormatCompact = 0x100;
// Dictionary items sorted by byte order.
constexpr uint32_t BaseFormatSortedKeys = 0x200;

class BaseObject {
public:
    BaseObject();
    virtual ~BaseObject();

    BaseObject& operator=(const BaseObject&) = delete;

    // ---- allocation -------------------------------------------------------
    // Plain allocation: the creator owns the object.
    static void* operator new(std::size_t size);
    // Pool-aware allocation: hint 0 hands the new object to the top pool once
    // constructed, hint 1 to the pool under it.
    static void* operator new(std::size_t size, int hint);
    // A block with `bytes` more after the object, for a class that keeps a
    // part of variable size in its own block (a container's first slots):
    // one allocation instead of two. Only the class's own factories use it,
    // with a constructor that records the tail (recordTail).
    struct Tail {
        std::size_t bytes;
    };
    static void* operator new(std::size_t size, Tail tail);
    // Destroying: the size of the whole object comes from the virtual
    // destructor, plus the tail the object recorded, so that blocks come
    // from BaseObjectAllocator's size classes without headers.
    static void operator delete(BaseObject* object, std::destroying_delete_t, std::size_t size) noexcept;
    // Only used when a constructor throws: the plain form, and the matching
    // placement forms.
    static void operator delete(void* memory, std::size_t size) noexcept;
    static void operator delete(void* memory, int hint) noexcept;
    static void operator delete(void* memory, Tail tail) noexcept;
    // The largest tail an object can record.
    static constexpr std::size_t kLargestTail = 0xffff * 8;

    // ---- reference counting (null-safe) -----------------------------------
    template <class T>
    static T* retain(T* object)
    {
        if (object)
            retainObject(object);
        return object;
    }
    // Returns null when the object was destroyed, otherwise the object.
    template <class T>
    static T* release(T* object)
    {
        if (!object)
            return nullptr;
        return releaseObject(object) ? object : nullptr;
    }
    // For readers that hand one object to many containers: `count` more
    // references in one step, and `count` references given back in one step
    // by a caller that still holds another (so the object never ends here).
    static void retainBy(const BaseObject* object, int32_t count)
    {
        object->refCount_.fetch_add(count, std::memory_order_relaxed);
    }
    static void releaseBy(const BaseObject* object, int32_t count)
    {
        object->refCount_.fetch_sub(count, std::memory_order_acq_rel);
    }
    // Hands one reference to the pool at `depth` of the calling thread; with no
    // pool at that depth the caller keeps the reference. Returns the object.
    template <class T>
    static T* autorelease(T* object, int depth = 0)
    {
        autoreleaseObject(object, depth);
        return object;
    }
    // Assigns a retained member: nothing when unchanged, else retains the new
    // value, stores it and releases the old one.
    template <class T, class U>
    static void setRetained(T*& slot, U* value)
    {
        if (slot == value)
            return;
        T* old = slot;
        slot = retain(value);
        release(old);
    }

    // The current reference count (diagnostics and tests).
    int32_t retainCount() const { return refCount_.load(std::memory_order_relaxed); }

    // ---- identity and equality --------------------------------------------
    // Same pointer: true; a null or a different concrete class (typeid): false;
    // otherwise a->isEqual(b).
    static bool areEqual(const BaseObject* a, const BaseObject* b);
    // False for null; else className() equals `name` exactly.
    static bool hasClassName(const BaseObject* object, const char* name);

    // ---- loose conversions (object may be null) ---------------------------
    // A BaseString unchanged; a BaseNumber as its quoted property-list text
    // (a new string owned by the current pool); anything else the default.
    static BaseString* stringFromObject(const BaseObject* object, BaseString* defaultValue);
    static int intFromObject(const BaseObject* object, int defaultValue);
    static long long longLongFromObject(const BaseObject* object, long long defaultValue);
    static double doubleFromObject(const BaseObject* object, double defaultValue);

    // ---- virtual operations ------
    // Only called through areEqual, with an object of the same concrete class.
    virtual bool isEqual(const BaseObject* other) const;
    // Default: order by class name (descending), then by address.
    virtual int compare(const BaseObject* other) const;
    // Default: the address folded to 32 bits.
    virtual uint32_t hash() const;
    virtual const char* className() const;
    // Depth 0 deep, 1 shallow; a new object owned by the caller, or null.
    virtual BaseObject* copy(int depth) const;
    // The text of the object in the format of the word, a new string owned
    // by the current pool. Default: the text "Unknown object of class %s at
    // %p" written as a string of that format, after the header line.
    virtual BaseString* toString(uint32_t formatWord) const;
    // Writes the same text into the writer, in its format word, after what
    // it holds. Default: the toString text, its line breaks indented as the
    // writer's current item. Values and containers write straight into the
    // writer, so a nested value's text is never built apart.
    virtual void appendDescription(BaseTextWriter& writer) const;
    // A new empty string owned by the current pool.
    virtual BaseString* emptyString() const;
    // Returns the object itself.
    virtual BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2);
    // Returns null.
    virtual BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info);

    // ---- saving (implemented in qlx/formats/BaseObjectSerialization.cpp) ----
    // serialize, then the buffer's bytes written to a temporary file beside
    // the path and renamed into place. False when there is nothing to write
    // or the file cannot be written.
    [[nodiscard]] virtual bool writeToFile(const BaseString* path, uint32_t formatWord) const;
    // A new pool-owned buffer holding what writeTo wrote, or null.
    virtual BaseBuffer* serialize(uint32_t formatWord) const;
    // Format word 3 exactly: an XML property-list document (the XML
    // declaration and the plist element around the value's text); any other
    // word with bit 0 set: the JSON text (format 1, without layout flags or
    // header); otherwise with bit 0x80: the binary object format; any other
    // word writes nothing. False when nothing was written.
    [[nodiscard]] virtual bool writeTo(IOAbstract* stream, uint32_t formatWord) const;

    // Result codes: 1 inserted, 2 removed, 4 replaced,
    // 8 removal of a missing key, -1 invalid. Default -1.
    virtual int setValueForKey(BaseObject* value, BaseString* key);
    // Default null.
    virtual BaseObject* valueForKey(BaseString* key);
    // Observer callbacks; defaults do nothing.
    virtual void willChangeValueForKey(BaseString* key, BaseObject* object, BaseObject* origin);
    virtual void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin);

    // ---- loading (implemented in qlx/formats/BaseObjectSerialization.cpp) ---
    // The whole file read into a buffer, then objectWithBuffer; null when the
    // file cannot be read.
    static BaseObject* objectWithContentsOfFile(const BaseString* path, int* detectedFormat);
    // Parses the buffer by its first bytes, no white space skipped: "<?xml "
    // the XML property list (format 3); "{", "[" or a double quote JSON
    // (format 1); anything else the binary object format (format 0x80),
    // values only (a file item is refused). A new pool-owned object, or null
    // on any parse error. The detected format is stored when asked for; the
    // buffer's read position is kept.
    static BaseObject* objectWithBuffer(BaseBuffer* buffer, int* detectedFormat);

    // The binary object format is reached through this seam: by default the
    // serializer's writer and its values-only reader
    // (BaseSerializer::writeObjectToStream, readObjectFromStream). The
    // writer writes one object to the stream; the reader reads one object
    // from the stream and returns it owned by the current pool, or null.
    // Unregistered, writeTo with bit 0x80 answers false and objectWithBuffer
    // of non-text bytes null.
    using BinaryObjectWriter = bool (*)(const BaseObject* object, IOAbstract* stream);
    using BinaryObjectReader = BaseObject* (*)(IOAbstract* stream);
    // Replaces the writer and reader; null pointers unregister (tests).
    static void registerBinaryObjectFormat(BinaryObjectWriter writer, BinaryObjectReader reader);

    // ---- key-value access, key paths and key observers ---------------------
    // (implemented in BaseObjectKeyValue.cpp)
    // valueForKey through a non-virtual call.
    BaseObject* objectForKey(BaseString* key) { return valueForKey(key); }
    // "/a/b" is split at "/" with the first, empty component dropped; any
    // other path at "." ("a/b" is one component). A new pool-owned array;
    // null for a null path.
    static BaseTypedArray<BaseString>* keyPathComponents(const BaseString* path);
    // The value at the end of the path; null as soon as a component is
    // missing (or for a null path). With nothing left to walk: the receiver.
    BaseObject* valueForKeyPath(const BaseString* path);
    BaseObject* valueForKeyPathComponents(const BaseArray* components, uint32_t start);
    // Sets one key and tells its observers (see notifyWillChange and
    // notifyDidChange); a null origin means the receiver. The result code of
    // setValueForKey.
    int setObservedValueForKey(BaseObject* value, BaseString* key, BaseObject* origin);
    // Sets the value at the end of the path with setObservedValueForKey.
    // With create 1 a missing container along the path is made (an array
    // when the next component is "0", else a dictionary) and stored with
    // setObservedValueForKey. The result code of the last step; -1 when the
    // path cannot be walked.
    int setValueForKeyPath(BaseObject* value, const BaseString* path, BaseObject* origin, int create);
    int setValueForKeyPathComponents(BaseObject* value, const BaseArray* components, uint32_t start,
                                     BaseObject* origin, int create);
    // Registers the observer (retained while registered) on the last
    // component of the path, on the object the rest of the path leads to,
    // for the result codes 1, 2, 4 and 8. A missing object on the way: nothing.
    // Adding twice gives two records and two calls per change.
    void addObserver(BaseObject* observer, const BaseString* path);
    // Removes every record of this very observer under the path's last key.
    void removeObserver(BaseObject* observer, const BaseString* path);
    // Calls willChangeValueForKey(key, receiver, origin) of every observer of
    // the key but the origin, in registration order.
    void notifyWillChange(BaseString* key, BaseObject* origin);
    // Calls didChangeValueForKey(key, value, result, origin) of every observer
    // of the key but the origin whose mask covers the result (so -1 is never
    // announced).
    void notifyDidChange(BaseString* key, BaseObject* value, int result, BaseObject* origin);

    // ---- description formats ---------------------------------------------
    // Prefixes `text` with the header line the format word asks for: class
    // name, address, hash, entry count (collections pass their count, values
    // -1), reference count and lock marker (collections pass themselves as
    // `lock`, values null). Without header bits, or with an empty header,
    // `text` itself.
    static BaseString* describeHeader(const BaseObject* object, uint32_t formatWord, BaseString* text,
                                      int entryCount, const BaseLockableCollection* lock);
    // The header text as a comment of the format, a new pool-owned string:
    // debug "%S :\n", JSON and raw "// %S\n", quoted property list "-- %S\n",
    // XML property list "<!-- %S-->\n".
    static BaseString* commentLine(uint32_t formatWord, const BaseString* text);
    // Joins item texts between the open and close marks, on one line or on
    // several lines indented by two spaces (compact: no spaces at all), then
    // adds the object's header with the item count as its entry count.
    static BaseString* joinDescriptionItems(const BaseObject* object, uint32_t formatWord, const BaseArray* items,
                                            const char* open, const char* close, const char* separator);
    // "M" when the collection has its lock, else "".
    static const char* lockMarker(const BaseLockableCollection* lock);

    // ---- notification observers ------------------------------------------
    // The notification centre installs the hook once and marks every object
    // it registers as an observer. When the last reference to a marked object
    // goes, the hook runs with the object still whole, before its destructor,
    // so the object's registrations end with it and no post on another
    // thread can reach it half destroyed.
    using ObserverEndHook = void (*)(BaseObject* observer);
    static void setObserverEndHook(ObserverEndHook hook);
    void markAsObserver() { isObserver_.store(true, std::memory_order_relaxed); }

protected:
    // Subclasses with copy constructors start a new object: count 1, no observers.
    BaseObject(const BaseObject&);

    // For a constructor reached only through operator new(size, Tail): the
    // tail's size, so that the whole block is given back.
    void recordTail(std::size_t bytes) { tailGranules_ = static_cast<uint16_t>((bytes + 7) / 8); }
    bool hasTail() const { return tailGranules_ != 0; }
    std::size_t tailBytes() const { return tailGranules_ * std::size_t {8}; }

    // Key observers: null until the first observer is added; the
    // destructor releases them. Few objects ever have any, so they live in a
    // table beside the objects, keyed by address, and each object keeps one
    // flag instead of a field.
    BaseDictionary* keyObservers() const;

private:
    static void retainObject(const BaseObject* object);
    // False when the object was destroyed.
    static bool releaseObject(const BaseObject* object);
    static void autoreleaseObject(const BaseObject* object, int depth);
    void claimPendingAllocation();
    // The key observers, made when missing.
    BaseDictionary* makeKeyObservers();
    // Takes the key observers out of the table and releases them.
    void releaseKeyObservers();

    mutable std::atomic<int32_t> refCount_;
    std::atomic<bool> isObserver_ {false};
    std::atomic<bool> hasKeyObservers_ {false};
    // The tail beyond the class's own size, in 8-byte units.
    uint16_t tailGranules_ = 0;

    friend class BaseAutoreleasePool;
};

// ---- singletons -------------------------------------------------------------
// The one recursive mutex under which every singleton of the base library is
// created (created on first use).
std::recursive_mutex& singletonMutex();
// Records the address of a static pointer that holds a singleton. Only the
// list's own storage is freed at exit; singletons are never destroyed.
void registerSingleton(const void* singletonPointerAddress);

// The two-step creation every shared accessor uses: when the pointer is null,
// take singletonMutex; when it is still null, create the object, store it and
// register the pointer's address.
template <class T, class Make>
T* createSingleton(std::atomic<T*>& pointer, Make make)
{
    T* object = pointer.load(std::memory_order_acquire);
    if (object)
        return object;
    std::lock_guard<std::recursive_mutex> guard(singletonMutex());
    object = pointer.load(std::memory_order_relaxed);
    if (!object) {
        object = make();
        pointer.store(object, std::memory_order_release);
        registerSingleton(&pointer);
    }
    return object;
}

// A zero-filled block of `count` bytes (hash buckets), freed with std::free.
void* allocateZeroed(std::size_t count);
