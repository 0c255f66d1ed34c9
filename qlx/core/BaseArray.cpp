/*
 * Keeps an ordered, growable list of retained, non-null objects. The slots lie either in a heap
 * block of their own or directly behind the array object; resizeItems handles both, and growBy
 * decides when more are needed. Additions retain and removals release, except for addOwnedObjects
 * and takeObjectAtIndex, which hand a reference over. Functions that walk an array often lock it
 * for the walk, but the basic changing operations take no lock themselves.
 */
#include "qlx/core/BaseArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTextWriter.h"

// ---- construction ---------------------------------------------------------------

BaseArray::BaseArray() : BaseObject() {}

BaseArray::BaseArray(int lockFlag) : BaseObject()
{
    // The flag is inverted: 0 makes the array lockable, other values leave it without a lock.
    if (lockFlag == 0)
        makeLockable();
}

BaseArray::BaseArray(int lockFlag, uint32_t capacity) : BaseObject()
{
    if (lockFlag == 0)
        makeLockable();
    // Exactly the slots asked for: the at-least-8 rule is for growth.
    if (capacity)
        resizeItems(capacity);
}

// Must be built in an allocation with a tail for `capacity` pointers, as newWithSlots makes it:
// the slots start at the first byte after the object.
BaseArray::BaseArray(SlotsInBlock, uint32_t capacity) : BaseObject()
{
    recordTail(sizeof(BaseObject*) * capacity);
    items_ = reinterpret_cast<BaseObject**>(this + 1);
    capacity_ = capacity;
}

BaseArray* BaseArray::newWithSlots(uint32_t capacity)
{
    std::size_t bytes = sizeof(BaseObject*) * std::size_t {capacity};
    // No slots, or too many for a tail, give an ordinary array with separate storage; the 1 means
    // not lockable.
    if (capacity == 0 || bytes > kLargestTail)
        return new BaseArray(1, capacity);
    return new (Tail {bytes}) BaseArray(SlotsInBlock {}, capacity);
}

BaseArray::~BaseArray()
{
    // The items must be released while their slots still exist.
    removeAllObjects();
    resizeItems(0);
}

BaseArray* BaseArray::initWithObjects(BaseObject* const* objects, uint32_t count)
{
    if (objects) {
        for (uint32_t i = 0; i < count; ++i)
            addObject(objects[i]);  // null entries are skipped
    }
    return this;
}

BaseArray* BaseArray::initWithCStrings(const char* const* strings, uint32_t count)
{
    if (strings) {
        for (uint32_t i = 0; i < count; ++i) {
            if (!strings[i])
                continue;
            // The new string comes with a reference of its own; addObject takes another, so the
            // first is dropped to leave the array as sole owner.
            auto* string = new BaseString(strings[i]);
            addObject(string);
            release(string);
        }
    }
    return this;
}

void BaseArray::growBy(uint32_t n)
{
    // Grows already when the new items would exactly fill the slots. With 7 items in 8 slots,
    // adding one gives 16; an empty array without slots goes to 8. Doubling keeps the cost of
    // repeated appends low.
    if (count_ + n < capacity_)
        return;
    uint32_t capacity = std::max(capacity_ * 2, capacity_ + n);
    resizeItems(std::max<uint32_t>(capacity, 8));
}

void BaseArray::resizeItems(uint32_t capacity)
{
    // Slots behind the object are part of its allocation and cannot be resized alone. The items
    // move to a separate block, and the old slots remain unused until the object goes.
    if (itemsInBlock()) {
        BaseObject** items = nullptr;
        if (capacity) {
            items = static_cast<BaseObject**>(
                BaseObjectAllocator::resizeBlock(nullptr, 0, sizeof(BaseObject*) * capacity));
            // Copies bare pointers: the references move with them, so nothing is retained or
            // released.
            std::memcpy(items, items_, sizeof(BaseObject*) * std::min(count_, capacity));
        }
        items_ = items;
        capacity_ = capacity;
        return;
    }
    items_ = static_cast<BaseObject**>(BaseObjectAllocator::resizeBlock(items_, sizeof(BaseObject*) * capacity_,
                                                                        sizeof(BaseObject*) * capacity));
    capacity_ = capacity;
}

// ---- operations -------------------------------------------------------------------

BaseObject* BaseArray::addObject(BaseObject* object)
{
    if (!object)
        return nullptr;
    growBy(1);
    items_[count_++] = retain(object);
    return object;
}

// Takes over the caller's references without retaining, and skips nulls.
void BaseArray::addOwnedObjects(BaseObject* const* objects, uint32_t count)
{
    auto present = static_cast<uint32_t>(std::count_if(objects, objects + count, [](BaseObject* o) { return o; }));
    // Unlike growBy's own test, this lets the items fill the slots exactly, so an array from
    // newWithSlots can keep them in its block.
    if (count_ + present > capacity_)
        growBy(present);
    for (uint32_t i = 0; i < count; ++i) {
        if (objects[i])
            items_[count_++] = objects[i];
    }
}

void BaseArray::insertObjectAtIndex(BaseObject* object, uint32_t index)
{
    if (!object)
        return;
    // An index at or past the end appends and leaves no gap.
    if (index >= count_) {
        addObject(object);
        return;
    }
    growBy(1);
    // The ranges overlap, hence memmove. Inserting at 1 into 3 items shifts 2 of them up by one.
    std::memmove(items_ + index + 1, items_ + index, sizeof(BaseObject*) * (count_ - index));
    items_[index] = retain(object);
    ++count_;
}

void BaseArray::addObjectsFromArray(const BaseArray* other, uint32_t fromIndex)
{
    if (!other)
        return;
    // Without the copy the loop below would not end, since each append would also raise
    // other->count_.
    if (other == this) {
        // Appending an array to itself works on a shallow copy.
        BaseArray* copy = this->copy(1);
        addObjectsFromArray(copy, fromIndex);
        release(copy);
        return;
    }
    BaseCollectionLocker locker(other);
    if (fromIndex >= other->count_)
        return;
    // Room for all the new items is made once, so the loop can store without checking the
    // capacity.
    growBy(other->count_ - fromIndex);
    for (uint32_t i = fromIndex; i < other->count_; ++i)
        items_[count_++] = retain(other->items_[i]);
}

BaseObject* BaseArray::objectAtIndex(uint32_t index) const
{
    return index < count_ ? items_[index] : nullptr;
}

BaseObject* BaseArray::firstObject() const
{
    return count_ ? items_[0] : nullptr;
}

BaseObject* BaseArray::lastObject() const
{
    return count_ ? items_[count_ - 1] : nullptr;
}

void BaseArray::replaceObjectAtIndex(uint32_t index, BaseObject* object)
{
    if (index >= count_ || !object)
        return;
    BaseObject* old = items_[index];
    // The new object is retained before the old one is released, so replacing an item by itself
    // cannot destroy it.
    items_[index] = retain(object);
    release(old);
}

int BaseArray::removeObjectAtIndex(uint32_t index)
{
    if (index >= count_)
        return 0;
    release(takeObjectAtIndex(index));
    return 1;
}

// Removes the item without releasing it, so the caller receives the array's reference. The index
// is not checked here and must be below the count; otherwise the size for memmove would wrap.
BaseObject* BaseArray::takeObjectAtIndex(uint32_t index)
{
    BaseObject* old = items_[index];
    std::memmove(items_ + index, items_ + index + 1, sizeof(BaseObject*) * (count_ - index - 1));
    --count_;
    return old;
}

void BaseArray::removeLastObject()
{
    if (count_ == 0)
        return;
    // The count drops before the release, so a destructor that looks at this array no longer finds
    // the item.
    BaseObject* old = items_[--count_];
    release(old);
}

void BaseArray::removeAllObjects()
{
    // Items lie all over the heap and each release reads its item: ask for
    // the items a few places ahead, so that their misses overlap.
    constexpr uint32_t kAhead = 4;
    while (count_) {
        BaseObject* old = items_[--count_];
        // With 10 items, the first pass takes item 9 and prefetches item 5. The count is read anew
        // in each pass, so the array stays consistent while destructors run.
        if (count_ >= kAhead)
            __builtin_prefetch(items_[count_ - kAhead], 1);
        release(old);
    }
}

int BaseArray::removeObject(BaseObject* object)
{
    if (!object)
        return 0;
    // Keep the object alive: it may be held only by this array.
    retain(object);
    // Equal items are collected and released only after the list has been closed up, so no
    // destructor runs while the slots are half moved. Removing a from [a, b, a] leaves [b] and
    // releases both.
    std::vector<BaseObject*> removed;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if (areEqual(object, items_[i]))
            removed.push_back(items_[i]);
        else
            items_[kept++] = items_[i];
    }
    count_ = kept;
    for (BaseObject* item : removed)
        release(item);
    release(object);
    return removed.empty() ? 0 : 1;
}

void BaseArray::removeObjectsInArray(const BaseArray* other)
{
    if (!other)
        return;
    // Walking the array while removing from it would skip items, so this case simply empties it.
    if (other == this) {
        removeAllObjects();
        return;
    }
    BaseCollectionLocker locker(other);
    for (uint32_t i = 0; i < other->count_; ++i)
        removeObject(other->items_[i]);
}

void BaseArray::moveObjectAtIndex(uint32_t from, uint32_t to)
{
    if (from >= count_)
        return;
    if (to >= count_)
        to = count_ - 1;  // past the end: ends as the last item
    if (from == to)
        return;
    // Only pointers move, so no reference counts change. Moving 0 to 2 in [a, b, c, d] shifts b
    // and c down and gives [b, c, a, d].
    BaseObject* item = items_[from];
    if (from < to)
        std::memmove(items_ + from, items_ + from + 1, sizeof(BaseObject*) * (to - from));
    else
        std::memmove(items_ + to + 1, items_ + to, sizeof(BaseObject*) * (from - to));
    items_[to] = item;
}

int BaseArray::indexOfObject(const BaseObject* object) const
{
    if (!object)
        return -1;
    // Searches by equality from the front, so the first equal item wins.
    for (uint32_t i = 0; i < count_; ++i) {
        if (areEqual(object, items_[i]))
            return static_cast<int>(i);
    }
    return -1;
}

int BaseArray::indexOfObjectIdenticalTo(const BaseObject* object) const
{
    if (!object)
        return -1;
    // Searches by address from the back, so the last position wins. i runs one above the index
    // because an unsigned counter cannot go below 0.
    for (uint32_t i = count_; i > 0; --i) {
        if (items_[i - 1] == object)
            return static_cast<int>(i - 1);
    }
    return -1;
}

BaseArray* BaseArray::arrayByRemovingObjectsInArray(const BaseArray* other) const
{
    auto* result = new (0) BaseArray();
    // A null `other` gives an empty result here, whereas arrayByAddingNewObjectsFromArray then
    // returns all the items.
    if (!other)
        return result;
    BaseCollectionLocker locker(this);
    for (uint32_t i = 0; i < count_; ++i) {
        if (!other->containsObject(items_[i]))
            result->addObject(items_[i]);
    }
    return result;
}

BaseArray* BaseArray::arrayByAddingNewObjectsFromArray(const BaseArray* other) const
{
    auto* result = new (0) BaseArray();
    result->addObjectsFromArray(this, 0);
    if (!other)
        return result;
    BaseCollectionLocker locker(other);
    for (uint32_t i = 0; i < other->count_; ++i) {
        // Tested against the growing result, so repeats within `other` enter once, while repeats
        // already in this array stay: [1, 1] with [2, 2, 1] gives [1, 1, 2].
        if (!result->containsObject(other->items_[i]))
            result->addObject(other->items_[i]);
    }
    return result;
}

int BaseArray::intAtIndex(uint32_t index, int defaultValue) const
{
    if (index >= count_)
        return defaultValue;
    return intFromObject(items_[index], defaultValue);
}

double BaseArray::doubleAtIndex(uint32_t index, double defaultValue) const
{
    if (index >= count_)
        return defaultValue;
    return doubleFromObject(items_[index], defaultValue);
}

// ---- sorting (stable, so equal items keep their order) ------------------------------

void BaseArray::sort()
{
    std::stable_sort(items_, items_ + count_,
                     [](const BaseObject* a, const BaseObject* b) { return a->compare(b) < 0; });
}

void BaseArray::sortUsingFunction(BaseSortFunction function, void* context, int descending)
{
    if (!function)
        return;
    std::stable_sort(items_, items_ + count_, [&](BaseObject* a, BaseObject* b) {
        int result = function(context, a, b);
        // Descending order turns the comparison round instead of reversing the sorted list, which
        // would also reverse equal items.
        return descending ? result > 0 : result < 0;
    });
}

void BaseArray::sortUsingComparator(const BaseComparator& comparator)
{
    // An empty comparator throws even for an array with nothing to sort, while sortUsingFunction
    // ignores a null function.
    if (!comparator)
        throw std::bad_function_call();
    std::stable_sort(items_, items_ + count_,
                     [&](BaseObject* a, BaseObject* b) { return comparator(a, b) < 0; });
}

// ---- virtual operations -------------------------------------------------------------

bool BaseArray::isEqual(const BaseObject* other) const
{
    // The cast is unchecked: the caller must already know that `other` is an array.
    const BaseArray* array = static_cast<const BaseArray*>(other);
    if (array->count_ != count_)
        return false;
    for (uint32_t i = 0; i < count_; ++i) {
        if (!areEqual(items_[i], array->items_[i]))
            return false;
    }
    return true;
}

uint32_t BaseArray::hash() const
{
    BaseCollectionLocker locker(this);
    // XOR ignores order, so [a, b] and [b, a] share a hash though they are not equal, and two
    // equal items cancel out.
    uint32_t h = 0;
    for (uint32_t i = 0; i < count_; ++i)
        h ^= items_[i]->hash();
    return h;
}

const char* BaseArray::className() const
{
    return "BaseArray";
}

void BaseArray::copyItemsInto(BaseArray* target, int depth) const
{
    BaseCollectionLocker locker(this);
    target->growBy(count_);
    for (uint32_t i = 0; i < count_; ++i) {
        // Depth 0 copies each item in turn, so nested arrays are copied too; an item whose copy is
        // null is left out, and the result is then shorter. Any other depth shares the items.
        if (depth == 0) {
            BaseObject* copy = items_[i]->copy(0);
            if (copy) {
                target->addObject(copy);
                release(copy);
            }
        } else {
            target->addObject(items_[i]);
        }
    }
}

BaseArray* BaseArray::copy(int depth) const
{
    // Only 0 (deep) and 1 (shared items) are accepted. The caller owns the result.
    if (depth != 0 && depth != 1)
        return nullptr;
    auto* result = new BaseArray();
    copyItemsInto(result, depth);
    return result;
}

namespace {
// The key text read with "%d"; a key that reads as 0 is an index only when it
// is "0" itself. False when the key is no index.
bool arrayIndexFromKey(const BaseString* key, int& index)
{
    if (!key)
        return false;
    index = key->intValue();
    // Text that is no number also reads as 0, so "abc" is rejected here, and so is "00". Negative
    // numbers pass; the callers deal with them.
    if (index == 0)
        return key->length() == 1 && key->bytes()[0] == '0';
    return true;
}
}  // namespace

// Returns 4 for a replaced item, 1 for an appended one, 2 for a removed one, 8 when a null value
// finds nothing to remove, and -1 when the key or position cannot be used. With 3 items, a value
// for "2" replaces, for "3" appends, and for "4" gives -1.
int BaseArray::setValueForKey(BaseObject* value, BaseString* key)
{
    int index;
    if (!arrayIndexFromKey(key, index))
        return -1;
    bool exists = index >= 0 && static_cast<uint32_t>(index) < count_;
    if (value) {
        if (exists) {
            replaceObjectAtIndex(static_cast<uint32_t>(index), value);
            return 4;
        }
        if (index >= 0 && static_cast<uint32_t>(index) == count_) {
            addObject(value);
            return 1;
        }
        return -1;
    }
    if (exists) {
        removeObjectAtIndex(static_cast<uint32_t>(index));
        return 2;
    }
    return 8;
}

BaseObject* BaseArray::valueForKey(BaseString* key)
{
    int index;
    // Negative indexes are stopped before the cast to unsigned; those past the end become null in
    // objectAtIndex.
    if (!arrayIndexFromKey(key, index) || index < 0)
        return nullptr;
    return objectAtIndex(static_cast<uint32_t>(index));
}

BaseString* BaseArray::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void BaseArray::appendDescription(BaseTextWriter& writer) const
{
    struct Marks {
        std::string_view open;
        std::string_view close;
        std::string_view separator;
    };
    // By format; 5 to 7 are not formats and write as debug.
    static constexpr Marks marks[8] = {
        {"ARRAY (", ")", ","}, {"[", "]", ","},     {"{", "}", ","},       {"<array>", "</array>", ""},
        {"", "", ","},         {"ARRAY (", ")", ","}, {"ARRAY (", ")", ","}, {"ARRAY (", ")", ","},
    };
    // The format indexes the table directly, so it must stay within 0 to 7.
    const Marks& m = marks[writer.format()];
    writer.appendHeader(this, static_cast<int>(count_), this);
    BaseCollectionLocker locker(this);
    writer.beginItems(m.open, m.separator, false);
    for (uint32_t index = 0; index < count_; ++index) {
        // The items lie wherever they were made: the next one is fetched
        // while this one is written.
        if (index + 1 < count_)
            __builtin_prefetch(items_[index + 1]);
        writer.beginItem();
        writer.appendObject(items_[index]);
        writer.endItem();
    }
    writer.endItems(m.close);
}

// ---- iteration ------------------------------------------------------------------------

BaseArray* BaseArray::emptyArray()
{
    // Created on first use; lives for the whole process.
    static BaseArray* const empty = new BaseArray(1);
    return empty;
}

const BaseArray* BaseArray::lockOrEmpty(const BaseArray* array)
{
    // Null is replaced by the shared empty array, which is not locked here though the iterator's
    // destructor still calls unlock() on it. That array is made with flag 1 and so has no lock set
    // up.
    if (!array)
        return emptyArray();
    array->lock();
    return array;
}

BaseArray::ConstIterator::ConstIterator(const BaseArray* array)
    : array_(lockOrEmpty(array)), end_(array_->count_), current_(0)
{
}

BaseArray::ConstIterator::ConstIterator(const BaseArray* array, uint32_t from, uint32_t to)
    : array_(lockOrEmpty(array)), end_(array ? to : 0), current_(array ? from : 0)
{
    // A start past the end gives an empty range: from 5 to 3 begins and ends at 3. `to` itself is
    // not cut to the array's count.
    if (current_ > end_)
        current_ = end_;
}

BaseArray::ConstIterator::~ConstIterator()
{
    // Pairs with the lock taken in lockOrEmpty, so the array stays locked for the iterator's whole
    // life.
    array_->unlock();
}
