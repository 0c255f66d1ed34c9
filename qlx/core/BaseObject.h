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
class BaseString;
class BaseDictionary;
class BaseLockableCollection;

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
    static void operator delete(void* memory) noexcept;
    // Matching placement form, only used when a constructor throws.
    static void operator delete(void* memory, int hint) noexcept;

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
    // A new empty string owned by the current pool.
    virtual BaseString* emptyString() const;
    // Returns the object itself.
    virtual BaseObject* handleMessage(BaseObject* argument1, BaseObject* argument2);
    // Returns null.
    virtual BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info);
    // Result codes: 1 inserted, 2 removed, 4 replaced,
    // 8 removal of a missing key, -1 invalid. Default -1.
    virtual int setValueForKey(BaseObject* value, BaseString* key);
    // Default null.
    virtual BaseObject* valueForKey(BaseString* key);
    // Observer callbacks; defaults do nothing.
    virtual void willChangeValueForKey(BaseString* key, BaseObject* object, BaseObject* origin);
    virtual void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin);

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

protected:
    // Subclasses with copy constructors start a new object: count 1, no observers.
    BaseObject(const BaseObject&);

    // Key observers: null until the first observer is added; the
    // destructor releases it.
    BaseDictionary* observers_ = nullptr;

private:
    static void retainObject(const BaseObject* object);
    // False when the object was destroyed.
    static bool releaseObject(const BaseObject* object);
    static void autoreleaseObject(const BaseObject* object, int depth);
    void claimPendingAllocation();

    mutable std::atomic<int32_t> refCount_;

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
