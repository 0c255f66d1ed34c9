#include "qlx/core/BaseObject.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTextWriter.h"

// ---- construction and allocation ---------------------------------------------

namespace {
// Hinted allocations of this thread that no constructor claimed yet. While
// there are none, which is nearly always, a constructor has nothing to look
// up. A pair lost otherwise (its pool closed first) only keeps the lookup on.
thread_local int unclaimedHints = 0;
}  // namespace

BaseObject::BaseObject() : refCount_(1)
{
    claimPendingAllocation();
}

BaseObject::BaseObject(const BaseObject&) : refCount_(1)
{
    claimPendingAllocation();
}

// The header is the table pointer, the count, the two flags and the tail's
// size: objects are many and small, so every byte here counts many times.
static_assert(sizeof(void*) != 8 || sizeof(BaseObject) == 16);

BaseObject::~BaseObject()
{
    if (hasKeyObservers_.load(std::memory_order_relaxed))
        releaseKeyObservers();
}

// The constructor's test: only an address recorded by the
// pool-aware operator new is claimed; every other object (plain new, member,
// stack, static) stays with its creator.
void BaseObject::claimPendingAllocation()
{
    if (unclaimedHints == 0)
        return;
    BaseAutoreleasePool* top = BaseAutoreleasePool::poolAtDepth(0);
    if (!top)
        return;
    int hint = top->takePendingAllocation(this);
    if (hint < 0)
        return;
    --unclaimedHints;
    // Hint 0: the top pool appends the object (count 2) and one reference is
    // released (count 1, owned by the pool). Hint 1: the same with the pool
    // at depth 1, when there is one.
    autoreleaseObject(this, hint);
}

void* BaseObject::operator new(std::size_t size)
{
    return BaseObjectAllocator::allocate(size);
}

// Kept out of line: GCC otherwise pairs the inlined allocation with the
// class's placement delete and warns (-Wmismatched-new-delete).
[[gnu::noinline]] void* BaseObject::operator new(std::size_t size, int hint)
{
    void* memory = BaseObjectAllocator::allocate(size);
    if (BaseAutoreleasePool* top = BaseAutoreleasePool::poolAtDepth(0)) {
        top->notePendingAllocation(memory, hint);
        ++unclaimedHints;
    }
    return memory;
}

void* BaseObject::operator new(std::size_t size, Tail tail)
{
    return BaseObjectAllocator::allocate(size + (tail.bytes + 7) / 8 * 8);
}

void BaseObject::operator delete(BaseObject* object, std::destroying_delete_t, std::size_t size) noexcept
{
    std::size_t tail = object->tailGranules_ * std::size_t {8};
    object->~BaseObject();
    BaseObjectAllocator::deallocate(object, size + tail);
}

void BaseObject::operator delete(void* memory, std::size_t size) noexcept
{
    BaseObjectAllocator::deallocate(memory, size);
}

void BaseObject::operator delete(void* memory, Tail tail) noexcept
{
    // The class's size is not known here: the allocator finds the block.
    static_cast<void>(tail);
    BaseObjectAllocator::deallocateUnsized(memory);
}

void BaseObject::operator delete(void* memory, int) noexcept
{
    // Only reached when a constructor threw: forget the pending pair, or,
    // when BaseObject's constructor had claimed it before a derived one
    // threw, the pool entry it made (hint 0 the top pool, hint 1 the one
    // under it), which would otherwise release a destroyed object.
    if (BaseAutoreleasePool* top = BaseAutoreleasePool::poolAtDepth(0)) {
        if (top->takePendingAllocation(memory) >= 0) {
            --unclaimedHints;
        } else if (!top->forgetDestroyedObject(memory)) {
            if (BaseAutoreleasePool* under = BaseAutoreleasePool::poolAtDepth(1))
                under->forgetDestroyedObject(memory);
        }
    }
    BaseObjectAllocator::deallocateUnsized(memory);
}

// ---- reference counting --------------------------------------------------------

void BaseObject::retainObject(const BaseObject* object)
{
    object->refCount_.fetch_add(1, std::memory_order_relaxed);
}

namespace {
std::atomic<BaseObject::ObserverEndHook> observerEndHook {nullptr};
}  // namespace

void BaseObject::setObserverEndHook(ObserverEndHook hook)
{
    observerEndHook.store(hook, std::memory_order_release);
}

bool BaseObject::releaseObject(const BaseObject* object)
{
    // A count of 1 is the caller's own reference: no other thread can retain
    // the object meanwhile, so the last release needs no read-modify-write.
    // The acquire load still orders every earlier release before the
    // destruction. An observer is the exception: a weak reference of the
    // notification centre may be calling it, so it takes the general path.
    if (object->refCount_.load(std::memory_order_acquire) == 1 &&
        !object->isObserver_.load(std::memory_order_relaxed)) {
        delete object;
        return false;
    }
    if (object->refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (object->isObserver_.load(std::memory_order_relaxed)) {
            if (ObserverEndHook hook = observerEndHook.load(std::memory_order_acquire))
                hook(const_cast<BaseObject*>(object));
        }
        delete object;
        return false;
    }
    return true;
}

void BaseObject::autoreleaseObject(const BaseObject* object, int depth)
{
    if (!object)
        return;
    BaseAutoreleasePool* pool = BaseAutoreleasePool::poolAtDepth(depth);
    if (!pool)
        return;  // no pool at that depth: the caller keeps the reference
    BaseObject* mutableObject = const_cast<BaseObject*>(object);
    pool->addObject(mutableObject);  // retains: the pool owns one reference
    // Give back the caller's reference; the pool's keeps the object alive.
    object->refCount_.fetch_sub(1, std::memory_order_acq_rel);
}

// ---- identity and equality -------------------------------------------------------

bool BaseObject::areEqual(const BaseObject* a, const BaseObject* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (typeid(*a) != typeid(*b))
        return false;
    return a->isEqual(b);
}

bool BaseObject::hasClassName(const BaseObject* object, const char* name)
{
    if (!object || !name)
        return false;
    return std::strcmp(object->className(), name) == 0;
}

// ---- loose conversions -------------------------------------------------------------

BaseString* BaseObject::stringFromObject(const BaseObject* object, BaseString* defaultValue)
{
    if (hasClassName(object, "BaseString"))
        return const_cast<BaseString*>(static_cast<const BaseString*>(object));
    if (hasClassName(object, "BaseNumber")) {
        BaseString* text = new (0) BaseString();
        static_cast<const BaseNumber*>(object)->appendNumberText(text);
        return text;
    }
    return defaultValue;
}

int BaseObject::intFromObject(const BaseObject* object, int defaultValue)
{
    if (hasClassName(object, "BaseString"))
        return static_cast<const BaseString*>(object)->intValue();
    if (hasClassName(object, "BaseNumber"))
        return static_cast<const BaseNumber*>(object)->intValue();
    return defaultValue;
}

long long BaseObject::longLongFromObject(const BaseObject* object, long long defaultValue)
{
    if (hasClassName(object, "BaseString"))
        return static_cast<const BaseString*>(object)->longLongValue();
    if (hasClassName(object, "BaseNumber"))
        return static_cast<const BaseNumber*>(object)->longLongValue();
    return defaultValue;
}

double BaseObject::doubleFromObject(const BaseObject* object, double defaultValue)
{
    if (hasClassName(object, "BaseString")) {
        // The system library's conversion, in the "C" locale whatever the
        // process locale; 0 when the text holds no number.
        return strtod_l(static_cast<const BaseString*>(object)->cString(), nullptr, baseCLocale());
    }
    if (hasClassName(object, "BaseNumber"))
        return static_cast<const BaseNumber*>(object)->doubleValue();
    return defaultValue;
}

// ---- default virtual operations ----------------------------------------------------

bool BaseObject::isEqual(const BaseObject*) const
{
    return false;
}

int BaseObject::compare(const BaseObject* other) const
{
    if (!other)
        return 1;
    int c = std::strcmp(other->className(), className());
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (this == other)
        return 0;
    return reinterpret_cast<std::uintptr_t>(this) > reinterpret_cast<std::uintptr_t>(other) ? 1 : -1;
}

uint32_t BaseObject::hash() const
{
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(this);
    return static_cast<uint32_t>(address ^ (address >> 32));
}

const char* BaseObject::className() const
{
    return "BaseObject";
}

BaseObject* BaseObject::copy(int) const
{
    return nullptr;
}

BaseString* BaseObject::toString(uint32_t formatWord) const
{
    BaseString* message = BaseString::stringWithFormat("Unknown object of class %s at %p", className(),
                                                       static_cast<const void*>(this));
    return describeHeader(this, formatWord, message->toString(formatWord & BaseFormatMask), -1, nullptr);
}

void BaseObject::appendDescription(BaseTextWriter& writer) const
{
    // The text is pool-owned: a pool of its own keeps a long list of such
    // items from piling up.
    BaseAutoreleasePool pool;
    writer.appendLines(toString(writer.formatWord())->view());
}

BaseString* BaseObject::emptyString() const
{
    return new (0) BaseString();
}

BaseObject* BaseObject::handleMessage(BaseObject*, BaseObject*)
{
    return this;
}

BaseObject* BaseObject::handleRequest(BaseString*, BaseObject*, BaseObject*)
{
    return nullptr;
}

int BaseObject::setValueForKey(BaseObject*, BaseString*)
{
    return -1;
}

BaseObject* BaseObject::valueForKey(BaseString*)
{
    return nullptr;
}

void BaseObject::willChangeValueForKey(BaseString*, BaseObject*, BaseObject*) {}

void BaseObject::didChangeValueForKey(BaseString*, BaseObject*, int, BaseObject*) {}

// ---- description formats ------------------------------------------------------------

BaseString* BaseObject::describeHeader(const BaseObject* object, uint32_t formatWord, BaseString* text,
                                       int entryCount, const BaseLockableCollection* lock)
{
    if (!object || !(formatWord & BaseFormatHeaderBits))
        return text;
    BaseString header;
    if (formatWord & BaseFormatHeaderClassName)
        header.appendFormat("%s ", object->className());
    if (formatWord & BaseFormatHeaderAddress)
        header.appendFormat("@%p ", static_cast<const void*>(object));
    if (formatWord & BaseFormatHeaderHash)
        header.appendFormat("H`%08X ", object->hash());
    if ((formatWord & BaseFormatHeaderCount) && entryCount >= 0)
        header.appendFormat("%d entries ", entryCount);
    if (formatWord & BaseFormatHeaderRetainCount)
        header.appendFormat("RC=%d ", object->retainCount());
    if ((formatWord & BaseFormatHeaderLock) && entryCount >= 0)
        header.appendBytes(lockMarker(lock), -1);
    if (header.isEmpty())
        return text;
    BaseString* result = commentLine(formatWord, &header);
    result->appendString(text);
    return result;
}

BaseString* BaseObject::commentLine(uint32_t formatWord, const BaseString* text)
{
    const char* pattern;
    switch (formatWord & BaseFormatMask) {
    case BaseFormatJSON:
    case BaseFormatRaw: pattern = "// %S\n"; break;
    case BaseFormatQuotedPropertyList: pattern = "-- %S\n"; break;
    case BaseFormatXMLPropertyList: pattern = "<!-- %S-->\n"; break;
    default: pattern = "%S :\n"; break;
    }
    return BaseString::stringWithFormat(pattern, text);
}

BaseString* BaseObject::joinDescriptionItems(const BaseObject* object, uint32_t formatWord, const BaseArray* items,
                                             const char* open, const char* close, const char* separator)
{
    BaseTextWriter writer(formatWord);
    writer.appendHeader(object, items ? static_cast<int>(items->count()) : 0,
                        dynamic_cast<const BaseLockableCollection*>(object));
    writer.beginItems(open, separator ? separator : "", false);
    for (BaseObject* item : BaseArray::ConstIterator(items)) {
        if (const BaseString* itemText = stringFromObject(item, nullptr)) {
            writer.beginItem();
            writer.appendLines(itemText->view());
            writer.endItem();
        }
    }
    writer.endItems(close);
    return writer.takeString();
}

const char* BaseObject::lockMarker(const BaseLockableCollection* lock)
{
    return lock && lock->isLockable() ? "M" : "";
}

// ---- singletons ----------------------------------------------------------------------

namespace {
// Never destroyed: threads still running at exit (accept threads, workers let
// go by their owners) may take the mutex or register while statics are torn
// down. Only the list's storage is freed, under the mutex, by an exit handler.
struct SingletonRegistry {
    std::recursive_mutex mutex;
    std::vector<const void*> list;
    bool closed = false;
};

void freeSingletonList();

SingletonRegistry& singletonRegistry()
{
    static SingletonRegistry* registry = [] {
        auto* made = new SingletonRegistry;
        std::atexit(freeSingletonList);
        return made;
    }();
    return *registry;
}

void freeSingletonList()
{
    SingletonRegistry& registry = singletonRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    std::vector<const void*>().swap(registry.list);
    registry.closed = true;
}
}  // namespace

std::recursive_mutex& singletonMutex()
{
    return singletonRegistry().mutex;
}

void registerSingleton(const void* singletonPointerAddress)
{
    SingletonRegistry& registry = singletonRegistry();
    std::lock_guard<std::recursive_mutex> guard(registry.mutex);
    if (!registry.closed)
        registry.list.push_back(singletonPointerAddress);
}

void* allocateZeroed(std::size_t count)
{
    void* block = std::calloc(count ? count : 1, 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}
