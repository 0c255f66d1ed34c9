// BaseArray, an ordered array of retained objects.
//
// Items are never null; each holds one reference. No operation takes the lock
// unless said: iteration records and the
// operations that read a whole array do.
#pragma once

#include <cstdint>
#include <functional>

#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseObject.h"

// The result of a comparator: negative, zero or positive (ascending, same,
// descending). Any int value is valid.
enum BaseComparisonResult : int {
    BaseOrderedAscending = -1,
    BaseOrderedSame = 0,
    BaseOrderedDescending = 1,
};

// A comparison function: receives the context and two items.
using BaseSortFunction = int (*)(void* context, BaseObject* a, BaseObject* b);
// A callable comparator of two items returning a BaseComparisonResult (any
// callable returning an int also fits).
using BaseComparator = std::function<int(BaseObject*, BaseObject*)>;

class BaseArray : public BaseObject, public BaseLockableCollection {
public:
    // Empty, without a lock.
    BaseArray();
    // With a flag: 0 makes the lock, 1 none.
    explicit BaseArray(int lockFlag);
    // With a flag and an initial capacity: exactly that many item slots.
    BaseArray(int lockFlag, uint32_t capacity);
    ~BaseArray() override;
    // A new array without a lock, owned by the caller, whose first
    // `capacity` item slots lie in the array's own block: one allocation
    // instead of two, for readers that know the count. It grows like any
    // other.
    static BaseArray* newWithSlots(uint32_t capacity);

    // Fill a fresh array; null entries are skipped (trailing ones ignored).
    BaseArray* initWithObjects(BaseObject* const* objects, uint32_t count);
    // The same with a new BaseString per zero-terminated string.
    BaseArray* initWithCStrings(const char* const* strings, uint32_t count);

    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }

    // ---- operations --------------------------------------
    // Appends and retains; null is ignored; returns the object.
    BaseObject* addObject(BaseObject* object);
    // For readers that build a value whole: appends the objects taking over
    // the caller's reference to each instead of retaining them; null entries
    // are skipped. An array made with room for them keeps its exact capacity;
    // otherwise it grows as addObject's array does.
    void addOwnedObjects(BaseObject* const* objects, uint32_t count);
    // Inserts before the item at the index; past the count appends; null ignored.
    void insertObjectAtIndex(BaseObject* object, uint32_t index);
    // Appends the other's items from the index on, holding the other's lock.
    void addObjectsFromArray(const BaseArray* other, uint32_t fromIndex = 0);
    // The item, or null when the index is not below the count; no retain.
    BaseObject* objectAtIndex(uint32_t index) const;
    BaseObject* firstObject() const;
    BaseObject* lastObject() const;
    // Null-safe forms.
    static BaseObject* firstObject(const BaseArray* array) { return array ? array->firstObject() : nullptr; }
    static BaseObject* lastObject(const BaseArray* array) { return array ? array->lastObject() : nullptr; }
    // The index must be below the count (trusted).
    void replaceObjectAtIndex(uint32_t index, BaseObject* object);
    // 0 when the index is not below the count, else 1.
    int removeObjectAtIndex(uint32_t index);
    void removeLastObject();
    // Releases every item from the last to the first.
    void removeAllObjects();
    // Removes every item equal to the object (areEqual, object first); 1 when any.
    int removeObject(BaseObject* object);
    // removeObject for each item of the other, holding the other's lock.
    void removeObjectsInArray(const BaseArray* other);
    // Takes the item out and inserts it again so that it ends at `to`.
    void moveObjectAtIndex(uint32_t from, uint32_t to);
    // First index of an equal item; -1 for null or none.
    int indexOfObject(const BaseObject* object) const;
    // Last index holding this very pointer; -1 for null or none.
    int indexOfObjectIdenticalTo(const BaseObject* object) const;
    bool containsObject(const BaseObject* object) const { return indexOfObject(object) != -1; }
    // New pool-owned arrays.
    BaseArray* arrayByRemovingObjectsInArray(const BaseArray* other) const;
    BaseArray* arrayByAddingNewObjectsFromArray(const BaseArray* other) const;
    // The item through intFromObject / doubleFromObject; the default when out of range.
    int intAtIndex(uint32_t index, int defaultValue) const;
    double doubleAtIndex(uint32_t index, double defaultValue) const;

    // Sorts in place by the items' own compare (the first item of each pair asked).
    void sort();
    // Sorts with a function given the context and two items; descending negates it.
    void sortUsingFunction(BaseSortFunction function, void* context, int descending);
    // Sorts with a callable comparator; an empty one throws std::bad_function_call.
    void sortUsingComparator(const BaseComparator& comparator);

    // ---- virtual operations -------------------------------------------------
    bool isEqual(const BaseObject* other) const override;
    uint32_t hash() const override;
    const char* className() const override;
    // Depth 0: deep copy without a lock (items whose copy is null are left
    // out); depth 1: shares the items; any other depth: null.
    BaseArray* copy(int depth) const override;
    // Every item's text in the same format word (under the lock), joined with
    // the format's marks: debug "ARRAY (" ")" ",", JSON "[" "]" ",", quoted
    // property list "{" "}" ",", XML property list "<array>" "</array>",
    // raw no marks and ",".
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;
    // Numeric keys.
    int setValueForKey(BaseObject* value, BaseString* key) override;
    BaseObject* valueForKey(BaseString* key) override;

    // ---- iteration ------------------------------------------------------------
    // The shared empty array over which iteration of a null array runs.
    static BaseArray* emptyArray();
    // A null array gives the shared empty array; otherwise the array's lock,
    // when it has one, is taken. The caller gives the lock back.
    static const BaseArray* lockOrEmpty(const BaseArray* array);

    // Iteration records: objects of automatic lifetime that hold the array's
    // lock from construction to destruction and walk the items in index order.
    //   for (BaseArray::ConstIterator it(array); it; it.next()) use(it.object());
    //   for (BaseObject* item : BaseArray::Iterator(array)) use(item);
    // A walk must not insert or remove items of the array it walks.
    class ConstIterator {
    public:
        explicit ConstIterator(const BaseArray* array);
        ~ConstIterator();
        ConstIterator(const ConstIterator&) = delete;
        ConstIterator& operator=(const ConstIterator&) = delete;

        explicit operator bool() const { return current_ < end_; }
        bool hasObject() const { return current_ < end_; }
        BaseObject* object() const { return array_->items_[current_]; }
        BaseObject* operator*() const { return object(); }
        uint32_t index() const { return current_; }
        void next() { ++current_; }
        ConstIterator& operator++()
        {
            ++current_;
            return *this;
        }

        struct Position {
            const BaseArray* array;
            uint32_t index;
            BaseObject* operator*() const { return array->items_[index]; }
            Position& operator++()
            {
                ++index;
                return *this;
            }
            bool operator!=(const Position& other) const { return index != other.index; }
            bool operator==(const Position& other) const { return index == other.index; }
        };
        Position begin() const { return {array_, current_}; }
        Position end() const { return {array_, end_}; }

    protected:
        ConstIterator(const BaseArray* array, uint32_t from, uint32_t to);
        const BaseArray* array_;
        uint32_t end_;
        uint32_t current_;
    };

    class Iterator : public ConstIterator {
    public:
        explicit Iterator(BaseArray* array) : ConstIterator(array) {}
    };

    // Over the index range [from, to), which the caller keeps within the count.
    class RangeIterator : public ConstIterator {
    public:
        RangeIterator(const BaseArray* array, uint32_t from, uint32_t to) : ConstIterator(array, from, to) {}
    };

protected:
    // Removes the item at an index below the count and hands its reference
    // to the caller (no release).
    BaseObject* takeObjectAtIndex(uint32_t index);
    // Fills an empty array with the items (depth 1) or their depth-0 copies
    // (depth 0), holding this array's lock.
    void copyItemsInto(BaseArray* target, int depth) const;

private:
    struct SlotsInBlock {};
    // Only through newWithSlots, which allocates the slots after the object.
    BaseArray(SlotsInBlock, uint32_t capacity);
    bool itemsInBlock() const { return hasTail() && items_ == reinterpret_cast<BaseObject* const*>(this + 1); }

    // Makes room for n more items.
    void growBy(uint32_t n);
    // Moves the items to a block of `capacity` slots (0 frees it); slots in
    // the array's own block are left unused.
    void resizeItems(uint32_t capacity);

    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    BaseObject** items_ = nullptr;
};
