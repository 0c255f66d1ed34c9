/*
 * Exercises BaseArray, and a few uses of BaseTypedArray, from construction and growth through
 * ownership, removal, sorting, keyed access, walking and locking to the texts of each format. Many
 * tests build a small array of strings with arrayOf, change it, and compare the whole content as
 * one comma-separated text from joined, so that a wrong order and a lost item both show. Ownership
 * is checked from two sides: retain counts of single objects, and CountedObject::live for objects
 * that should be gone. Tests that care about pool ownership compare the fixture pool's count
 * before and after a call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::string text(const BaseObject* object)
{
    BaseString* s = BaseObject::stringFromObject(object, nullptr);
    return s ? std::string(s->bytes(), s->length()) : std::string("<none>");
}

// The array's items as texts ("?" for non-strings).
std::string joined(const BaseArray* array)
{
    // Numbers have a string form as well, so they appear as their text: Sorting expects
    // "-1,2.5,3,10" from an array of BaseNumber. The "?" appears only when stringFromObject gives
    // null.
    std::string out;
    // The range-for keeps the temporary iterator alive until the loop ends, so an array with a
    // lock stays locked for the whole walk.
    for (BaseObject* item : BaseArray::ConstIterator(array)) {
        if (!out.empty())
            out += ",";
        BaseString* s = BaseObject::stringFromObject(item, nullptr);
        out += s ? std::string(s->bytes(), s->length()) : "?";
    }
    return out;
}

BaseRef<BaseArray> arrayOf(std::initializer_list<const char*> texts)
{
    // adoptRef takes over the reference that new gives, so the returned BaseRef is the array's
    // only owner and frees it at the end of the test.
    auto array = adoptRef(new BaseArray());
    for (const char* t : texts)
        array->addObject(baseString(t));
    return array;
}

class BaseArrayTest : public ::testing::Test {
protected:
    // A fixture member is destroyed after the test body has returned. Objects left to the pool
    // therefore outlive the arrays and references that the body declares.
    BaseAutoreleasePool pool;
};

TEST_F(BaseArrayTest, Construction)
{
    BaseArray plain;
    EXPECT_FALSE(plain.isLockable());
    EXPECT_EQ(plain.capacity(), 0u);
    BaseArray locked(0);
    EXPECT_TRUE(locked.isLockable());
    BaseArray unlocked(1);
    EXPECT_FALSE(unlocked.isLockable());
    BaseArray reserved(1, 20);
    EXPECT_EQ(reserved.capacity(), 20u);  // exactly: at least 8 is for growth
    BaseArray small(1, 2);
    EXPECT_EQ(small.capacity(), 2u);
    EXPECT_STREQ(plain.className(), "BaseArray");

    // Nulls stand in the middle and at the end, as skipping only the trailing ones would still
    // leave a gap: five entries must give a count of 2, with b moved up to index 1.
    BaseObject* objects[] = {baseString("a"), nullptr, baseString("b"), nullptr, nullptr};
    auto fromObjects = adoptRef((new BaseArray())->initWithObjects(objects, 5));
    EXPECT_EQ(joined(fromObjects), "a,b");
    const char* strings[] = {"x", nullptr, "y", nullptr};
    auto fromStrings = adoptRef((new BaseArray())->initWithCStrings(strings, 4));
    EXPECT_EQ(joined(fromStrings), "x,y");
    BaseObject* nulls[] = {nullptr, nullptr};
    auto empty = adoptRef((new BaseArray())->initWithObjects(nulls, 2));
    EXPECT_EQ(empty->count(), 0u);
}

TEST_F(BaseArrayTest, GrowthRule)
{
    BaseArray array;
    array.addObject(baseString("1"));
    EXPECT_EQ(array.capacity(), 8u);  // the first append allocates 8 slots
    // Growth comes one append before the array is full. With 7 items in 8 slots the next append
    // finds 7 + 1 = 8 and doubles to 16; the sixteenth finds 15 + 1 = 16 and doubles to 32.
    for (int i = 2; i <= 7; ++i)
        array.addObject(baseString("x"));
    EXPECT_EQ(array.capacity(), 8u);
    array.addObject(baseString("8"));  // count + 1 reaches the capacity
    EXPECT_EQ(array.capacity(), 16u);
    for (int i = 9; i <= 16; ++i)
        array.addObject(baseString("x"));
    EXPECT_EQ(array.capacity(), 32u);

    BaseArray big;
    auto other = adoptRef(new BaseArray());
    // By the same rule forty appends leave this array with 64 slots. The 40 expected of the
    // receiver thus shows that its size follows the number of items added, not the capacity of the
    // source.
    for (int i = 0; i < 40; ++i)
        other->addObject(baseString("y"));
    big.addObjectsFromArray(other, 0);  // larger of twice 0 and 0 + 40
    EXPECT_EQ(big.capacity(), 40u);
    EXPECT_EQ(big.count(), 40u);
}

// Both ways to make an array of exact size: slots in a block of their own,
// and slots in the array's block (which it leaves when it grows).
TEST_F(BaseArrayTest, OwnedObjectsAreTakenOverWithoutARetain)
{
    // The two lambdas have different types, and std::function lets them share one table. Both
    // makers give an array without a lock, so only the place of the slots differs between the two
    // runs.
    const std::pair<const char*, std::function<BaseArray*(uint32_t)>> makers[] = {
        {"own block", [](uint32_t capacity) { return new BaseArray(1, capacity); }},
        {"array's block", [](uint32_t capacity) { return BaseArray::newWithSlots(capacity); }},
    };
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        // The live counter is shared with other tests, so the checks below measure the difference
        // from this value instead of expecting 0.
        int start = CountedObject::live;
        {
            BaseObject* made[] = {new CountedObject(), nullptr, new CountedObject()};
            auto exact = adoptRef(make(2));
            // Only non-null entries need room. Three entries are passed to an array of two slots,
            // yet the capacity stays at 2 because two objects are stored.
            exact->addOwnedObjects(made, 3);  // the null is skipped
            EXPECT_EQ(exact->count(), 2u);
            EXPECT_EQ(exact->capacity(), 2u);  // a full array made to fit keeps its size
            EXPECT_EQ(exact->objectAtIndex(1), made[2]);
            EXPECT_EQ(made[0]->retainCount(), 1);  // the array's reference, once the caller's

            // Too few slots: the array grows as by addObject, and keeps what it had.
            BaseObject* more[] = {new CountedObject(), new CountedObject(), new CountedObject()};
            // Now 2 + 3 = 5 items need more than the 2 slots, so the items move to a larger block.
            // The checks on indexes 0 and 4 cover an old item after the move and the last new one;
            // the live count shows that the move neither duplicated nor dropped an object.
            exact->addOwnedObjects(more, 3);
            EXPECT_EQ(exact->count(), 5u);
            EXPECT_GE(exact->capacity(), 5u);
            EXPECT_EQ(exact->objectAtIndex(0), made[0]);
            EXPECT_EQ(exact->objectAtIndex(4), more[2]);
            EXPECT_EQ(CountedObject::live, start + 5);
        }
        EXPECT_EQ(CountedObject::live, start);
        {
            // Released with the slots still in the array's block.
            auto full = adoptRef(make(3));
            BaseObject* items[] = {new CountedObject(), new CountedObject(), new CountedObject()};
            full->addOwnedObjects(items, 3);
            // The array holds the only reference to each item, so this removal destroys items[1]
            // at once and moves items[2] down to index 1. The capacity of 3 was never exceeded, so
            // the array is destroyed with its slots where they were made.
            full->removeObjectAtIndex(1);
            EXPECT_EQ(full->objectAtIndex(1), items[2]);
            EXPECT_EQ(CountedObject::live, start + 2);
        }
        EXPECT_EQ(CountedObject::live, start);
        // A capacity of zero is valid for both makers and gives an empty array.
        auto empty = adoptRef(make(0));
        EXPECT_EQ(empty->count(), 0u);
    }
}

TEST_F(BaseArrayTest, AddInsertReplaceRemove)
{
    auto array = arrayOf({"a", "b", "c"});
    EXPECT_EQ(array->addObject(nullptr), nullptr);
    EXPECT_EQ(array->count(), 3u);
    array->insertObjectAtIndex(baseString("z"), 0);
    // The array has four items here, so index 99 is past the count and the call appends instead of
    // leaving a gap.
    array->insertObjectAtIndex(baseString("end"), 99);
    array->insertObjectAtIndex(nullptr, 1);
    EXPECT_EQ(joined(array), "z,a,b,c,end");
    // Unlike insertion and removal, replacing needs an index below the count; 1 is valid among the
    // five items.
    array->replaceObjectAtIndex(1, baseString("A"));
    EXPECT_EQ(joined(array), "z,A,b,c,end");
    EXPECT_EQ(array->removeObjectAtIndex(0), 1);
    EXPECT_EQ(array->removeObjectAtIndex(10), 0);
    EXPECT_EQ(joined(array), "A,b,c,end");
    array->removeLastObject();
    EXPECT_EQ(joined(array), "A,b,c");
    EXPECT_EQ(text(array->objectAtIndex(1)), "b");
    // Index 3 equals the count, which is the first index out of range.
    EXPECT_EQ(array->objectAtIndex(3), nullptr);
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    array->removeLastObject();  // nothing when empty
    EXPECT_EQ(BaseArray::firstObject(nullptr), nullptr);
    EXPECT_EQ(BaseArray::lastObject(nullptr), nullptr);
    EXPECT_EQ(array->firstObject(), nullptr);
}

TEST_F(BaseArrayTest, ContainersRetainWhatTheyStoreAndReleaseWhatTheyRemove)
{
    int start = CountedObject::live;
    auto* object = new CountedObject();
    {
        auto array = adoptRef(new BaseArray());
        array->addObject(object);
        array->addObject(object);
        // One reference comes from new and one from each of the two appends: the array retains per
        // slot, not per distinct object. The release below leaves 2, and removing one slot leaves
        // 1.
        EXPECT_EQ(object->retainCount(), 3);
        BaseObject::release(object);  // only the array holds it now
        array->removeObjectAtIndex(0);
        EXPECT_EQ(object->retainCount(), 1);
        EXPECT_EQ(CountedObject::live, start + 1);
    }
    EXPECT_EQ(CountedObject::live, start);

    // Removing an object held only by the array, passing the array's item.
    auto array = adoptRef(new BaseArray());
    auto* only = new CountedObject();
    array->addObject(only);
    BaseObject::release(only);
    // The argument is the array's own item, and its last reference goes with the removal. After
    // that release removeObject may use its argument only if it holds a reference of its own.
    EXPECT_EQ(array->removeObject(array->objectAtIndex(0)), 1);
    EXPECT_EQ(CountedObject::live, start);
}

TEST_F(BaseArrayTest, RemoveObjectRemovesEveryEqualItem)
{
    auto array = arrayOf({"a", "b", "a", "c", "a"});
    EXPECT_EQ(array->removeObject(baseString("a")), 1);
    EXPECT_EQ(joined(array), "b,c");
    EXPECT_EQ(array->removeObject(baseString("x")), 0);
    EXPECT_EQ(array->removeObject(nullptr), 0);

    auto more = arrayOf({"a", "b", "c", "d", "b"});
    // "zz" equals no item and must change nothing, while "b" takes out both of its occurrences.
    auto remove = arrayOf({"b", "d", "zz"});
    more->removeObjectsInArray(remove);
    EXPECT_EQ(joined(more), "a,c");
    // The list being read is the one being emptied. A plain walk by rising index would remove a,
    // slide c down to index 0, then stop at index 1 with c still there; the result must be an
    // empty array.
    more->removeObjectsInArray(more);
    EXPECT_EQ(more->count(), 0u);
}

TEST_F(BaseArrayTest, MoveObjectAtIndex)
{
    // The target index counts in the array after the item was taken out: for 0 to 2, removing A
    // leaves B,C and inserting at 2 appends it. A target past the end, as in 0 to 7, also puts the
    // item last, while a source past the end, as in 5 to 0, changes nothing.
    struct Case {
        uint32_t from;
        uint32_t to;
        const char* expected;
    } cases[] = {
        {0, 2, "B,C,A"}, {2, 0, "C,A,B"}, {1, 1, "A,B,C"}, {0, 7, "B,C,A"}, {5, 0, "A,B,C"}, {1, 0, "B,A,C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        auto array = arrayOf({"A", "B", "C"});
        array->moveObjectAtIndex(c.from, c.to);
        EXPECT_EQ(joined(array), c.expected);
    }
}

TEST_F(BaseArrayTest, IndexesAndContainment)
{
    BaseString* b = baseString("b");
    auto array = arrayOf({"a"});
    array->addObject(b);
    // An equal string in a different object. The array is now a, b, another "b", b, so equality
    // first matches at index 1, while the pointer b is at 1 and 3.
    array->addObject(baseString("b"));
    array->addObject(b);
    EXPECT_EQ(array->indexOfObject(baseString("b")), 1);
    EXPECT_EQ(array->indexOfObject(baseString("x")), -1);
    EXPECT_EQ(array->indexOfObject(nullptr), -1);
    EXPECT_EQ(array->indexOfObjectIdenticalTo(b), 3);  // the last index
    EXPECT_EQ(array->indexOfObjectIdenticalTo(baseString("b")), -1);
    EXPECT_TRUE(array->containsObject(baseString("a")));
    EXPECT_FALSE(array->containsObject(baseString("z")));
}

TEST_F(BaseArrayTest, AddingAnArrayToItself)
{
    auto array = arrayOf({"a", "b", "c"});
    // The number of items to append must be settled before the first one is added, or the walk
    // would chase its own growing end. The items may also move to a larger block while they are
    // being read.
    array->addObjectsFromArray(array, 0);
    EXPECT_EQ(joined(array), "a,b,c,a,b,c");
    // Six items are present, so starting at index 4 appends just the items at 4 and 5, b and c.
    array->addObjectsFromArray(array, 4);
    EXPECT_EQ(joined(array), "a,b,c,a,b,c,b,c");
    array->addObjectsFromArray(nullptr, 0);
    array->addObjectsFromArray(arrayOf({"x"}).get(), 5);  // nothing from past the end
    EXPECT_EQ(array->count(), 8u);
}

TEST_F(BaseArrayTest, DerivedArraysArePoolOwned)
{
    auto a = arrayOf({"a", "b", "c", "b"});
    auto b = arrayOf({"b", "d", "a", "e", "d"});
    // Read after the source arrays are filled, so that the difference of 2 below stands for the
    // two derived arrays alone.
    size_t before = pool.count();
    BaseArray* removed = a->arrayByRemovingObjectsInArray(b);
    BaseArray* added = a->arrayByAddingNewObjectsFromArray(b);
    EXPECT_EQ(pool.count(), before + 2);
    EXPECT_EQ(joined(removed), "c");
    // Duplicates already in the receiver stay, so b appears twice, but each new item is added
    // once: the second d of the other array finds the first one already in the result.
    EXPECT_EQ(joined(added), "a,b,c,b,d,e");
    // With no other array, removing gives an empty array and not a copy of the receiver, whereas
    // adding keeps the receiver's items.
    EXPECT_EQ(a->arrayByRemovingObjectsInArray(nullptr)->count(), 0u);
    EXPECT_EQ(joined(a->arrayByAddingNewObjectsFromArray(nullptr)), "a,b,c,b");
}

TEST_F(BaseArrayTest, TypedValuesAtIndex)
{
    auto array = adoptRef(new BaseArray());
    array->addObject(baseString("12"));
    array->addObject(new (0) BaseNumber(2.5));
    array->addObject(baseString("x"));
    EXPECT_EQ(array->intAtIndex(0, -1), 12);
    EXPECT_EQ(array->intAtIndex(1, -1), 2);
    // The default is for an index out of range only. An item that is present but has no numeric
    // text, such as "x", gives 0.
    EXPECT_EQ(array->intAtIndex(2, -1), 0);
    EXPECT_EQ(array->intAtIndex(3, -1), -1);
    EXPECT_DOUBLE_EQ(array->doubleAtIndex(1, -1), 2.5);
    EXPECT_DOUBLE_EQ(array->doubleAtIndex(0, -1), 12.0);
    EXPECT_DOUBLE_EQ(array->doubleAtIndex(9, -1.5), -1.5);
}

TEST_F(BaseArrayTest, Sorting)
{
    auto array = arrayOf({"pear", "apple", "fig", "banana"});
    array->sort();
    EXPECT_EQ(joined(array), "apple,banana,fig,pear");

    // The context carries a call counter, which proves that the pointer reaches the function. The
    // difference of lengths may be any int, as only its sign matters.
    auto byLength = [](void* context, BaseObject* a, BaseObject* b) {
        ++*static_cast<int*>(context);
        return static_cast<int>(static_cast<BaseString*>(a)->length()) -
               static_cast<int>(static_cast<BaseString*>(b)->length());
    };
    int calls = 0;
    array->sortUsingFunction(byLength, &calls, 0);
    EXPECT_GT(calls, 0);
    // The lengths are 3, 4, 5 and 6, all different, so the expected order does not depend on how a
    // sort treats equal items.
    EXPECT_EQ(joined(array), "fig,pear,apple,banana");
    array->sortUsingFunction(byLength, &calls, 1);
    EXPECT_EQ(joined(array), "banana,apple,pear,fig");

    array->sortUsingComparator([](BaseObject* a, BaseObject* b) {
        // The enum has int as its fixed underlying type, so a negated result outside -1 to 1 would
        // still be a valid value.
        return static_cast<BaseComparisonResult>(-a->compare(b));
    });
    EXPECT_EQ(joined(array), "pear,fig,banana,apple");
    EXPECT_THROW(array->sortUsingComparator(BaseComparator()), std::bad_function_call);
    array->sortUsingComparator([](BaseObject* a, BaseObject* b) { return a->compare(b); });  // an int result
    EXPECT_EQ(joined(array), "apple,banana,fig,pear");

    auto numbers = adoptRef(new BaseArray());
    for (double v : {3.0, -1.0, 2.5, 10.0})
        numbers->addObject(new (0) BaseNumber(v));
    // The values tell numeric order from text order: as texts, "10" would come before "2.5".
    numbers->sort();
    EXPECT_EQ(joined(numbers), "-1,2.5,3,10");
}

TEST_F(BaseArrayTest, EqualityAndHash)
{
    auto a = arrayOf({"x", "y"});
    auto b = arrayOf({"x", "y"});
    auto c = arrayOf({"y", "x"});
    EXPECT_TRUE(BaseObject::areEqual(a, b));
    EXPECT_FALSE(BaseObject::areEqual(a, c));
    EXPECT_EQ(a->hash(), b->hash());
    // The hash is the XOR of the items' hashes, so order does not affect it: x,y and y,x hash
    // alike although they are unequal. An empty array has nothing to combine and gives 0.
    EXPECT_EQ(a->hash(), baseString("x")->hash() ^ baseString("y")->hash());
    EXPECT_EQ(BaseArray().hash(), 0u);
    // A common beginning is not enough for equality; the counts must match too.
    auto shorter = arrayOf({"x"});
    EXPECT_FALSE(BaseObject::areEqual(a, shorter));
}

TEST_F(BaseArrayTest, Copies)
{
    auto source = arrayOf({"a", "b"});
    source->addObject(new (0) CountedObject());  // cannot be copied: left out of deep copies
    auto deep = adoptRef(source->copy(0));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->count(), 2u);
    // The deep copy has its own string at index 0, equal in content but at another address; the
    // shallow copy below shares the pointer instead.
    EXPECT_NE(deep->objectAtIndex(0), source->objectAtIndex(0));
    EXPECT_TRUE(BaseObject::areEqual(deep->objectAtIndex(0), source->objectAtIndex(0)));
    EXPECT_FALSE(deep->isLockable());
    auto shallow = adoptRef(source->copy(1));
    EXPECT_EQ(shallow->count(), 3u);
    EXPECT_EQ(shallow->objectAtIndex(2), source->objectAtIndex(2));
    EXPECT_EQ(deep->retainCount(), 1);  // owned by the caller
    EXPECT_EQ(source->copy(2), nullptr);

    auto typed = adoptRef(new BaseTypedArray<BaseString>());
    typed->addObject(baseString("t"));
    auto typedCopy = adoptRef(typed->copy(1));
    EXPECT_TRUE(BaseObject::areEqual(typed, typedCopy));
}

TEST_F(BaseArrayTest, NumericKeys)
{
    // The results expected of setValueForKey: 4 for replacing an item, 1 for appending at a key
    // equal to the count, 2 for removing, 8 for removing past the end, and -1 for a refused key.
    // Key "5" shows that the value matters: with one it is refused with -1, without one it gives
    // 8. "00" is refused, while the leading space in " 2" is accepted and removes c.
    struct Case {
        const char* key;
        bool withValue;
        int expected;
        const char* after;
    } cases[] = {
        {"3", true, 1, "a,b,c,v"},  {"1", true, 4, "a,v,c"},   {"x", true, -1, "a,b,c"}, {"00", true, -1, "a,b,c"},
        {"0", true, 4, "v,b,c"},    {"5", true, -1, "a,b,c"},  {"-1", true, -1, "a,b,c"},
        {"5", false, 8, "a,b,c"},   {"1", false, 2, "a,c"},    {"0", false, 2, "b,c"},  {"x", false, -1, "a,b,c"},
        {" 2", false, 2, "a,b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.withValue ? " with value" : " without value"));
        auto array = arrayOf({"a", "b", "c"});
        // A null value asks for removal, so one call covers both halves of the table.
        EXPECT_EQ(array->setValueForKey(c.withValue ? baseString("v") : nullptr, baseString(c.key)), c.expected);
        EXPECT_EQ(joined(array), c.after);
    }
    auto array = arrayOf({"a", "b", "c"});
    EXPECT_EQ(text(array->valueForKey(baseString("0"))), "a");
    EXPECT_EQ(text(array->valueForKey(baseString("2"))), "c");
    // Key "3" equals the count. Storing under it appends, but reading finds nothing there.
    EXPECT_EQ(array->valueForKey(baseString("3")), nullptr);
    EXPECT_EQ(array->valueForKey(baseString("00")), nullptr);
    EXPECT_EQ(array->valueForKey(baseString("x")), nullptr);
    EXPECT_EQ(array->valueForKey(nullptr), nullptr);
}

TEST_F(BaseArrayTest, Iterators)
{
    int visits = 0;
    // This loop uses the record's own test and step, the next one goes through begin and end; a
    // null array must be handled by both.
    for (BaseArray::Iterator it(nullptr); it; it.next())
        ++visits;
    for (BaseObject* item : BaseArray::ConstIterator(nullptr)) {
        (void)item;
        ++visits;
    }
    EXPECT_EQ(visits, 0);  // a null array visits nothing

    auto array = arrayOf({"a", "b", "c", "d"});
    std::string walked;
    for (BaseArray::Iterator it(array); it; it.next())
        walked += text(it.object()) + std::to_string(it.index());
    EXPECT_EQ(walked, "a0b1c2d3");
    walked.clear();
    // The end index is left out, so 1 to 3 visits b and c. The range 2 to 4 below ends at the
    // count, the highest end a caller may pass.
    for (BaseArray::RangeIterator it(array, 1, 3); it; ++it)
        walked += text(*it);
    EXPECT_EQ(walked, "bc");
    walked.clear();
    for (BaseObject* item : BaseArray::RangeIterator(array, 2, 4))
        walked += text(item);
    EXPECT_EQ(walked, "cd");

    auto typed = adoptRef(new BaseTypedArray<BaseString>());
    typed->addObject(baseString("p"));
    typed->addObject(baseString("q"));
    walked.clear();
    // The typed iterator yields BaseString pointers, so the loop needs no cast.
    for (BaseString* s : BaseTypedArray<BaseString>::Iterator(typed))
        walked += std::string(s->bytes(), s->length());
    EXPECT_EQ(walked, "pq");
    EXPECT_EQ(text(typed->lastObject()), "q");
}

TEST_F(BaseArrayTest, IteratorsHoldTheLock)
{
    auto array = adoptRef(new BaseArray(0));
    array->addObject(baseString("a"));
    {
        BaseArray::Iterator it(array);
        // The question must be put from another thread: as the lock is recursive, the walking
        // thread could take it even while the record holds it.
        EXPECT_FALSE(lockFreeForAnotherThread(*array));  // held by the record
        // The lock is recursive: the walking thread may take it again.
        BaseCollectionLocker again(array.get());
    }
    // The inner scope has ended and destroyed the locker before the record, so the lock was given
    // back as often as it was taken.
    EXPECT_TRUE(lockFreeForAnotherThread(*array));  // given back by the destructor
}

// ---- description formats -------------------------------------------------------------

TEST_F(BaseArrayTest, TextsInEveryFormat)
{
    BaseArray array;
    array.addObject(new (0) BaseNumber(1));
    array.addObject(new (0) BaseNumber(2.5));
    array.addObject(new (0) BaseNumber(true));
    // A null pointer would be ignored by addObject, so a null entry is stored as a BaseNull
    // object. Its text changes with the format: null, nil, NULL or an XML element.
    array.addObject(BaseNull::null());
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {BaseFormatJSON, "[ 1, 2.5, true, null ]"},
        {BaseFormatJSON | BaseFormatCompact, "[1,2.5,true,null]"},
        {BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys, "[1,2.5,true,null]"},  // arrays keep their order
        {BaseFormatQuotedPropertyList, "{ 1, 2.5, true, nil }"},
        {BaseFormatDebug, "ARRAY ( 1, 2.5, true, NULL )"},
        {BaseFormatXMLPropertyList, "<array> <integer>1</integer> <real>2.5</real> <true /> <BaseNull/> </array>"},
        {BaseFormatXMLPropertyList | BaseFormatCompact, "<array><integer>1</integer><real>2.5</real><true /><BaseNull/></array>"},
        {BaseFormatRaw, " 1, 2.5, true, null "},
        {BaseFormatRaw | BaseFormatCompact, "1,2.5,true,null"},
        // Every item is written with the same format word, so the items
        // carry their own header lines.
        {0x28, "BaseArray 4 entries  :\nARRAY (\n  BaseNumber  :\n  1,\n  BaseNumber  :\n  2.5,\n"
               "  BaseNumber  :\n  true,\n  BaseNull  :\n  NULL\n)"},
        {BaseFormatJSON | BaseFormatHeaderCount, "// 4 entries \n[ 1, 2.5, true, null ]"},
    };
    // One loop covers the whole table, so a failure names the format word to show which row it
    // came from.
    for (const auto& [formatWord, expected] : cases)
        EXPECT_EQ(textOf(array.toString(formatWord)), expected) << "format word " << formatWord;

    BaseArray empty;
    // The space after the opening mark and the one before the closing mark both remain when
    // nothing stands between them; the compact form drops both.
    EXPECT_EQ(textOf(empty.toString(BaseFormatJSON)), "[  ]");
    EXPECT_EQ(textOf(empty.toString(BaseFormatDebug | BaseFormatCompact)), "ARRAY ()");

    BaseTypedArray<BaseString> typed;
    typed.addObject(baseString("a"));
    EXPECT_EQ(textOf(typed.toString(BaseFormatJSON)), "[ \"a\" ]");
    EXPECT_EQ(textOf(typed.toString(BaseFormatHeaderCount)), "1 entries  :\nARRAY ( \"a\" )");
}

TEST_F(BaseArrayTest, LongAndNestedTextsGoOnSeveralLines)
{
    BaseArray ten;
    for (int i = 0; i < 10; ++i)
        ten.addObject(baseString("0123456789"));
    std::string json = textOf(ten.toString(BaseFormatJSON));
    // Eleven line breaks make twelve lines. Each item is 12 characters with its quotes, so the
    // first 17 characters are the opening mark, a line break, two spaces, one item and a comma.
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n') + 1, 12);  // open mark, ten items, close mark
    EXPECT_EQ(json.substr(0, 17), "[\n  \"0123456789\",");
    EXPECT_EQ(json.substr(json.size() - 14), "\"0123456789\"\n]");
    std::string compact = textOf(ten.toString(BaseFormatJSON | BaseFormatCompact));
    EXPECT_EQ(compact.find('\n'), std::string::npos);

    // Nested texts indent by two more spaces per level.
    BaseArray inner;
    // The arrays are locals that hold each other by reference. They are destroyed in reverse
    // order, outer, inner, ten, so each container gives up its item while that item still exists.
    inner.addObject(&ten);
    BaseArray outer;
    outer.addObject(new (0) BaseNumber(1));
    outer.addObject(&inner);
    std::string nested = textOf(outer.toString(BaseFormatJSON));
    // Even the short number and the single item of the inner array get lines of their own, because
    // a text nested within them spans several lines.
    EXPECT_EQ(nested.substr(0, 35), "[\n  1,\n  [\n    [\n      \"0123456789\"");
    EXPECT_EQ(nested.substr(nested.size() - 30), "      \"0123456789\"\n    ]\n  ]\n]");
}

TEST_F(BaseArrayTest, TextLeavesOnlyTheResultInTheCallersPool)
{
    BaseArray array(0);
    for (int i = 0; i < 20; ++i)
        array.addObject(new (0) BaseNumber(i));
    // Taken after the array is filled, so the numbers made above cannot affect the difference. The
    // texts of the twenty items must be gone from this pool when toString returns, leaving one new
    // entry.
    uint32_t before = pool.count();
    BaseString* text = array.toString(BaseFormatDebug);
    EXPECT_EQ(pool.count(), before + 1);
    EXPECT_EQ(textOf(text).substr(0, 12), "ARRAY (\n  0,");
    // The header keeps its own line in the compact form, and with the lock flag set this array,
    // made with a lock, shows an M after the count.
    EXPECT_EQ(textOf(array.toString(BaseFormatJSON | BaseFormatHeaderCount | BaseFormatHeaderLock |
                                       BaseFormatCompact)).substr(0, 18),
              "// 20 entries M\n[0");
}

}  // namespace
