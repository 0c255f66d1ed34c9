/*
 * Pins down the ground rules of BaseObject: who owns a reference, when two objects are equal, how
 * they sort and convert, and how their descriptions are laid out. The ownership tests read
 * CountedObject::live before and after a step, so an object that is leaked or destroyed too early
 * shows as a difference. A plain new leaves the reference with the test, which releases it or
 * hands it to a BaseRef, while new (0) leaves it with the innermost BaseAutoreleasePool, which
 * must be open by then. The description tests feed in small texts and compare the laid-out result
 * character by character.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedArray.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

TEST(BaseObject, PlainNewHasCountOneAndBelongsToCreator)
{
    // Counts are compared with a value read here, not with 0, so objects still alive from
    // elsewhere do not matter.
    int before = CountedObject::live;
    auto* object = new CountedObject();
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(CountedObject::live, before + 1);
    // The null result says that this call dropped the last reference; the pointer must not be used
    // after it.
    EXPECT_EQ(BaseObject::release(object), nullptr);
    EXPECT_EQ(CountedObject::live, before);
}

TEST(BaseObject, RetainAndReleaseAreNullSafeAndReturnTheObject)
{
    // The type is spelled out because a bare nullptr gives the template nothing to deduce it from.
    EXPECT_EQ(BaseObject::retain<BaseObject>(nullptr), nullptr);
    EXPECT_EQ(BaseObject::release<BaseObject>(nullptr), nullptr);
    EXPECT_EQ(BaseObject::autorelease<BaseObject>(nullptr), nullptr);

    auto* object = new CountedObject();
    EXPECT_EQ(BaseObject::retain(object), object);
    EXPECT_EQ(object->retainCount(), 2);
    EXPECT_EQ(BaseObject::release(object), object);  // still alive
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(BaseObject::release(object), nullptr);  // destroyed
}

// Each thread pairs its retain with a release, so the count never falls below the creator's 1 and
// the object cannot die midway. With a count that is not atomic, lost updates among the 80000
// pairs could leave a number other than 1.
TEST(BaseObject, RetainAndReleaseFromManyThreads)
{
    auto* object = new CountedObject();
    // Read after the object was made, so it is included: an unchanged number later means it was
    // not destroyed.
    int before = CountedObject::live;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                BaseObject::retain(object);
                BaseObject::release(object);
            }
        });
    }
    // Joining comes before the checks: the count is final, and visible to this thread, once the
    // workers have ended.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object->retainCount(), 1);
    EXPECT_EQ(CountedObject::live, before);
    BaseObject::release(object);
}

// The slot owns a reference of its own beside the creator's, so a held object counts 2 and falls
// back to 1 when the slot lets it go.
TEST(BaseObject, SetRetainedReleasesTheOldValueAndRetainsTheNew)
{
    auto* a = new CountedObject();
    auto* b = new CountedObject();
    BaseObject* slot = nullptr;
    BaseObject::setRetained(slot, a);
    EXPECT_EQ(slot, a);
    EXPECT_EQ(a->retainCount(), 2);
    BaseObject::setRetained(slot, a);  // same value: nothing happens
    EXPECT_EQ(a->retainCount(), 2);
    BaseObject::setRetained(slot, b);
    EXPECT_EQ(a->retainCount(), 1);
    EXPECT_EQ(b->retainCount(), 2);
    // Storing null is how a slot is emptied: b loses the slot's reference and the slot no longer
    // points to it.
    BaseObject::setRetained(slot, static_cast<BaseObject*>(nullptr));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(b->retainCount(), 1);
    // What is left is the creator's reference to each object, given up here.
    BaseObject::release(a);
    BaseObject::release(b);
}

TEST(BaseObject, SetRetainedSurvivesAValueOnlyHeldByTheSlot)
{
    // No extra retain: the slot takes over the creator's reference and is the sole holder.
    // Releasing the old value before retaining the new one would destroy the object in the
    // self-assignment below.
    BaseObject* slot = new CountedObject();
    int before = CountedObject::live;
    BaseObject::setRetained(slot, slot);  // unchanged
    EXPECT_EQ(CountedObject::live, before);
    // This drops the last reference, so the live count falls by one.
    BaseObject::setRetained(slot, static_cast<BaseObject*>(nullptr));
    EXPECT_EQ(CountedObject::live, before - 1);
}

// A counted object whose constructor can be made to fail.
class FailingObject : public CountedObject {
public:
    explicit FailingObject(bool fail)
    {
        // The CountedObject part is complete at this point, so the throw runs its destructor and
        // the live count goes down again. The block then goes to the operator delete that matches
        // the form of new used.
        if (fail)
            throw std::runtime_error("constructor failed");
    }
};

TEST(BaseObject, AHintedObjectWhoseConstructorThrowsLeavesNothingBehind)
{
    // Read before the pool and the objects exist, so the failed constructions must bring the count
    // back to exactly this number.
    int start = CountedObject::live;
    BaseAutoreleasePool pool;
    // Repeated, because a remnant of one failed construction might only show up in the next.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(new (0) FailingObject(true), std::runtime_error);
    EXPECT_EQ(CountedObject::live, start);
    EXPECT_EQ(pool.count(), 0u);
    // Its pending claim went with it: the next hinted object is the pool's.
    auto* made = new (0) FailingObject(false);
    // One entry after three failures and one success: the failures left none in the pool.
    EXPECT_EQ(pool.count(), 1u);
    // The pool's entry stands for the creator's reference, not for a second one, so the test must
    // not release the object itself.
    EXPECT_EQ(made->retainCount(), 1);
    {
        // Hint 1: the entry was made in the pool under the routine's own.
        BaseAutoreleasePool inner;
        // Two pools are open here, and the outer one already holds one entry. Both counts are
        // checked, since a leftover could sit in either.
        EXPECT_THROW(new (1) FailingObject(true), std::runtime_error);
        EXPECT_EQ(inner.count(), 0u);
    }
    EXPECT_EQ(pool.count(), 1u);
    // The one object above the start is the one made successfully, which lives until the outer
    // pool goes.
    EXPECT_EQ(CountedObject::live, start + 1);
}

// Objects that keep a part in their own block give the whole block back,
// through any pointer: the allocator's count of bytes in use returns to
// where it was. Blocks given back at the class's size only would leave most
// of the bytes counted.
TEST(BaseObject, ObjectsWithATailGiveBackTheirWholeBlock)
{
    // The allocator's figure covers the whole process, so the test works with differences from
    // this reading.
    int64_t before = BaseObjectAllocator::bytesInUse();
    int64_t held = 0;
    {
        std::vector<BaseRef<BaseObject>> made;
        for (int round = 0; round < 20; ++round) {
            // Sizes 1 to 13 give texts of 20 to 260 bytes, arrays of 4 to 52 slots and
            // dictionaries of 1 to 13 buckets. Twenty rounds of 13 sizes and 3 classes make 780
            // objects.
            for (uint32_t size = 1; size < 14; ++size) {
                std::string text(size * 20, 'x');
                // The handles adopt the creator's reference as pointers to BaseObject, so the
                // vector is the sole owner and destruction goes through the base type.
                made.push_back(adoptRef<BaseObject>(
                    BaseString::newWithText(text.data(), static_cast<uint32_t>(text.size()))));
                made.push_back(adoptRef<BaseObject>(BaseArray::newWithSlots(size * 4)));
                made.push_back(adoptRef<BaseObject>(BaseDictionary::newWithBuckets(size)));
            }
        }
        // Must be read while the vector still holds the objects; it is the yardstick for the
        // tolerance below.
        held = BaseObjectAllocator::bytesInUse() - before;
        EXPECT_GT(held, 0);
    }
    int64_t left = BaseObjectAllocator::bytesInUse() - before;
    // The tolerance is relative and works both ways: with 100000 bytes held, up to 5000 may remain
    // or be missing.
    EXPECT_NEAR(static_cast<double>(left), 0.0, static_cast<double>(held) * 0.05);
}

TEST(BaseObject, AreEqualRules)
{
    BaseAutoreleasePool pool;
    BaseString* a = BaseString::stringWithCString("same");
    BaseString* b = BaseString::stringWithCString("same");
    BaseString* c = BaseString::stringWithCString("other");
    EXPECT_TRUE(BaseObject::areEqual(a, a));
    EXPECT_TRUE(BaseObject::areEqual(a, b));
    EXPECT_FALSE(BaseObject::areEqual(a, c));
    // Null equals no object, whichever side it is on.
    EXPECT_FALSE(BaseObject::areEqual(a, nullptr));
    EXPECT_FALSE(BaseObject::areEqual(nullptr, a));
    EXPECT_TRUE(BaseObject::areEqual(nullptr, nullptr));  // the same pointer

    // The exact concrete class decides, not the class name.
    auto typed = adoptRef(new BaseTypedArray<BaseString>());
    auto plain = adoptRef(new BaseArray());
    typed->addObject(a);
    plain->addObject(a);
    // Both report the same name, so a comparison by name would wrongly go on to compare the equal
    // contents.
    EXPECT_STREQ(typed->className(), plain->className());
    EXPECT_FALSE(BaseObject::areEqual(typed, plain));
    EXPECT_FALSE(BaseObject::areEqual(plain, typed));
    // A second array of the same class with an equal string: equality reaches down into the items.
    auto plain2 = adoptRef(new BaseArray());
    plain2->addObject(b);
    EXPECT_TRUE(BaseObject::areEqual(plain, plain2));

    // Different classes are never equal, and the default isEqual is false.
    auto number = adoptRef(new BaseNumber(1));
    EXPECT_FALSE(BaseObject::areEqual(a, number));
    // Two separate objects fall through to the default isEqual and differ, while an object
    // compared with itself is equal because the pointers are compared first.
    auto o1 = adoptRef(new CountedObject());
    auto o2 = adoptRef(new CountedObject());
    EXPECT_FALSE(BaseObject::areEqual(o1, o2));
    EXPECT_TRUE(BaseObject::areEqual(o1, o1));
}

TEST(BaseObject, HasClassName)
{
    BaseAutoreleasePool pool;
    EXPECT_FALSE(BaseObject::hasClassName(nullptr, "BaseObject"));
    auto object = adoptRef(new CountedObject());
    // CountedObject keeps the inherited class name, so it answers to the name of its base.
    EXPECT_TRUE(BaseObject::hasClassName(object, "BaseObject"));
    // The whole name has to match; a prefix is not enough.
    EXPECT_FALSE(BaseObject::hasClassName(object, "BaseObjec"));
    EXPECT_TRUE(BaseObject::hasClassName(BaseString::stringWithCString("x"), "BaseString"));
    auto typed = adoptRef(new BaseTypedArray<BaseString>());
    // A typed array reports the name of the plain array, so this test cannot tell the two apart.
    EXPECT_TRUE(BaseObject::hasClassName(typed, "BaseArray"));
}

// The result is 1 when the receiver sorts after the argument, -1 when it sorts before it and 0 for
// the same object.
TEST(BaseObject, DefaultCompareOrdersByClassNameDescendingThenAddress)
{
    BaseAutoreleasePool pool;
    BaseString* string = BaseString::stringWithCString("zzz");
    auto array = adoptRef(new BaseArray());
    // "BaseString" sorts before "BaseArray" (descending class names).
    EXPECT_EQ(array->compare(string), 1);
    EXPECT_EQ(string->compare(array), -1);
    EXPECT_EQ(array->compare(array), 0);

    auto a = adoptRef(new CountedObject());
    auto b = adoptRef(new CountedObject());
    // Both have the same class name, so the address decides. Which one lies higher can change from
    // run to run, so the expectation is worked out from the pointers.
    int expected = a.get() > b.get() ? 1 : -1;
    EXPECT_EQ(a->compare(b), expected);
    // Swapping the two sides must flip the sign, or a sort using compare would have no consistent
    // order.
    EXPECT_EQ(b->compare(a), -expected);
    EXPECT_EQ(a->compare(a), 0);

    // This class has a name of its own, so the name settles the order before addresses are looked
    // at.
    auto other = adoptRef(new OtherCountedObject());
    // "OtherCountedObject" > "BaseObject": the other object sorts first.
    EXPECT_EQ(a->compare(other), 1);
    EXPECT_EQ(other->compare(a), -1);
}

TEST(BaseObject, DefaultVirtualOperations)
{
    BaseAutoreleasePool pool;
    auto object = adoptRef(new CountedObject());
    // Widened to 64 bits so that the shift by 32 is defined where pointers are shorter. The halves
    // are then folded together: 0x00007F1200000010 gives 0x00000010 ^ 0x00007F12 = 0x00007F02.
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(object.get());
    EXPECT_EQ(object->hash(), static_cast<uint32_t>(address ^ (address >> 32)));
    EXPECT_STREQ(object->className(), "BaseObject");
    // A class without a copy of its own gives null for either argument, so a caller has to allow
    // for that.
    EXPECT_EQ(object->copy(0), nullptr);
    EXPECT_EQ(object->copy(1), nullptr);
    // The two defaults differ: a message nobody handles returns the receiver, a request returns
    // null.
    EXPECT_EQ(object->handleMessage(nullptr, nullptr), object.get());
    EXPECT_EQ(object->handleRequest(nullptr, nullptr, nullptr), nullptr);
    BaseString* key = BaseString::stringWithCString("k");
    // A plain object has no keys, so setting fails with -1. In notifyDidChange, -1 & 15 is 15 and
    // not -1, so such a failure is not reported as a change.
    EXPECT_EQ(object->setValueForKey(object, key), -1);
    EXPECT_EQ(object->valueForKey(key), nullptr);
    // The default callbacks accept a null origin and do nothing the test could see, so an observer
    // class may override just the one it needs.
    object->willChangeValueForKey(key, object, nullptr);
    object->didChangeValueForKey(key, object, 1, nullptr);
    // An empty string is a real object with a readable C string, not null.
    BaseString* empty = object->emptyString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_STREQ(empty->cString(), "");
}

TEST(BaseObject, StringFromObject)
{
    BaseAutoreleasePool pool;
    BaseString* fallback = BaseString::stringWithCString("default");
    BaseString* string = BaseString::stringWithCString("text");
    EXPECT_EQ(BaseObject::stringFromObject(string, fallback), string);  // unchanged
    // The fallback is returned as the same pointer, for null as well as for an object that is
    // neither string nor number.
    EXPECT_EQ(BaseObject::stringFromObject(nullptr, fallback), fallback);
    auto other = adoptRef(new CountedObject());
    EXPECT_EQ(BaseObject::stringFromObject(other, fallback), fallback);
    // The fallback may itself be null, so the result can be null too.
    EXPECT_EQ(BaseObject::stringFromObject(other, nullptr), nullptr);

    // Doubles show up to 15 significant digits without trailing zeros: 0.1 stays 0.1, where 17
    // digits would give 0.10000000000000001. Negative zero keeps its sign, integers beyond 32 bits
    // stay exact, booleans print as words and a number without a value prints as nan.
    struct Case {
        BaseNumber* number;
        const char* text;
    } cases[] = {
        {new (0) BaseNumber(2.5), "2.5"},
        {new (0) BaseNumber(0.1), "0.1"},
        {new (0) BaseNumber(1.0 / 3.0), "0.333333333333333"},
        {new (0) BaseNumber(1e20), "1e+20"},
        {new (0) BaseNumber(-0.0), "-0"},
        {new (0) BaseNumber(42), "42"},
        {new (0) BaseNumber(-7), "-7"},
        {new (0) BaseNumber(9000000000ll), "9000000000"},
        {new (0) BaseNumber(true), "true"},
        {new (0) BaseNumber(false), "false"},
        {new (0) BaseNumber(), "nan"},
    };
    for (const Case& c : cases) {
        // Passing the fallback makes a number that was not converted show up as "default" in the
        // comparison.
        BaseString* text = BaseObject::stringFromObject(c.number, fallback);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->cString(), c.text);
    }
}

TEST(BaseObject, NumericConversions)
{
    BaseAutoreleasePool pool;
    // Parsing skips leading blanks and stops at the first character that does not fit, so 12abc
    // reads as 12.
    EXPECT_EQ(BaseObject::intFromObject(baseString("12abc"), 5), 12);
    EXPECT_EQ(BaseObject::intFromObject(baseString("  -34"), 5), -34);
    EXPECT_EQ(BaseObject::intFromObject(baseString("abc"), 5), 0);  // no number: 0, not the default
    EXPECT_EQ(BaseObject::intFromObject(baseString(""), 5), 0);
    // The default is used for null, and below for an object that is neither string nor number.
    EXPECT_EQ(BaseObject::intFromObject(nullptr, 5), 5);
    // The fraction is cut off, not rounded: 7.9 gives 7.
    EXPECT_EQ(BaseObject::intFromObject(new (0) BaseNumber(7.9), 5), 7);
    EXPECT_EQ(BaseObject::intFromObject(new (0) BaseNumber(true), 5), 1);
    auto other = adoptRef(new CountedObject());
    EXPECT_EQ(BaseObject::intFromObject(other, 5), 5);

    // 9000000000 is above 4294967295, so it would not survive a detour through a 32-bit integer.
    EXPECT_EQ(BaseObject::longLongFromObject(baseString("9000000000"), 1), 9000000000ll);
    EXPECT_EQ(BaseObject::longLongFromObject(new (0) BaseNumber(9000000000ll), 1), 9000000000ll);
    EXPECT_EQ(BaseObject::longLongFromObject(nullptr, 3), 3);

    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(baseString("2.5"), 1.0), 2.5);
    // The exponent belongs to the number and the x ends it: -1e3 is -1000.
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(baseString("-1e3x"), 1.0), -1000.0);
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(baseString("x"), 1.0), 0.0);
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(new (0) BaseNumber(3), 1.0), 3.0);
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(other, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(nullptr, 1.5), 1.5);
}

TEST(BaseObject, SingletonsAreCreatedOnceUnderTheMutex)
{
    static std::atomic<BaseDictionary*> shared {nullptr};
    // Counts how often the factory ran; atomic, since any of the threads may be the one to run it.
    std::atomic<int> made {0};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element with no lock and no
    // reallocation.
    std::vector<BaseDictionary*> seen(8);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop changes it while the thread may still be
        // starting.
        threads.emplace_back([&, t] {
            seen[t] = createSingleton(shared, [&] {
                ++made;
                return new BaseDictionary(0);
            });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(made, 1);
    for (BaseDictionary* d : seen)
        EXPECT_EQ(d, shared.load());
    // The mutex is recursive: one singleton's constructor may create another.
    std::lock_guard<std::recursive_mutex> outer(singletonMutex());
    std::lock_guard<std::recursive_mutex> inner(singletonMutex());
}

TEST(BaseObject, AllocateZeroed)
{
    auto* block = static_cast<unsigned char*>(allocateZeroed(64));
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block[i], 0);
    // The block is given back with std::free, so allocateZeroed has to take it from the C heap and
    // not from the object allocator.
    std::free(block);
}

// Forwarding keeps the value category: BaseRef& is tested as a named handle, BaseRef as a
// temporary.
template <class Handle>
concept ConvertsToRawPointer = requires(Handle handle) {
    { static_cast<CountedObject*>(std::forward<Handle>(handle)) };
};

// A handle that lives on hands its pointer out; a temporary, which releases
// the object at the end of the expression, does not.
static_assert(ConvertsToRawPointer<BaseRef<CountedObject>&>);
static_assert(ConvertsToRawPointer<const BaseRef<CountedObject>&>);
static_assert(!ConvertsToRawPointer<BaseRef<CountedObject>>);
static_assert(!ConvertsToRawPointer<BaseRef<CountedObject>&&>);
// The const temporary needs its own check, because it could otherwise bind to a conversion meant
// for const handles that live on.
static_assert(!ConvertsToRawPointer<const BaseRef<CountedObject>&&>);

TEST(BaseObject, BaseRefReleasesWhatItHolds)
{
    int before = CountedObject::live;
    {
        // Adopting takes over the creator's reference without a retain, so the count stays 1.
        auto a = adoptRef(new CountedObject());
        EXPECT_EQ(a->retainCount(), 1);
        BaseRef<CountedObject> b = a;
        EXPECT_EQ(a->retainCount(), 2);
        // A move hands the reference on: the count stays 2 and the source is left empty.
        BaseRef<CountedObject> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->retainCount(), 2);
        // Unlike adoptRef, retainRef adds a reference of its own, which makes 3. The scope's end
        // releases those of d, c and a, while the empty b has none to give back.
        auto d = retainRef(c.get());
        EXPECT_EQ(a->retainCount(), 3);
    }
    EXPECT_EQ(CountedObject::live, before);
}

// ---- description formats -----------------------------------------------------------

BaseRef<BaseArray> itemTexts(std::initializer_list<const char*> texts)
{
    // The items stand for finished descriptions: joinDescriptionItems puts them together as they
    // are, without quoting them.
    auto items = adoptRef(new BaseArray());
    for (const char* t : texts)
        items->addObject(BaseString::stringWithCString(t));
    return items;
}

TEST(BaseObjectDescription, DefaultTextIsWrittenAsAStringOfTheFormat)
{
    BaseAutoreleasePool pool;
    OtherCountedObject object;
    char address[32];
    // The text of %p depends on the platform, so the expected address is printed in the same way
    // instead of being written out.
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(&object));
    const std::string message = std::string("Unknown object of class OtherCountedObject at ") + address;
    // The message is treated like a string value: quoted in three of the formats, an element in
    // XML and bare in raw.
    EXPECT_EQ(textOf(object.toString(BaseFormatDebug)), "\"" + message + "\"");
    EXPECT_EQ(textOf(object.toString(BaseFormatJSON)), "\"" + message + "\"");
    EXPECT_EQ(textOf(object.toString(BaseFormatQuotedPropertyList)), "\"" + message + "\"");
    EXPECT_EQ(textOf(object.toString(BaseFormatXMLPropertyList)), "<string>" + message + "</string>");
    EXPECT_EQ(textOf(object.toString(BaseFormatRaw)), message);
    // The header names the object's own class, not the string's.
    EXPECT_EQ(textOf(object.toString(BaseFormatRaw | BaseFormatHeaderClassName)),
              "// OtherCountedObject \n" + message);
    EXPECT_EQ(textOf(BaseString::stringWithFormat("%@", &object)), "\"" + message + "\"");
}

TEST(BaseObjectDescription, CommentLinesAndLockMarker)
{
    BaseAutoreleasePool pool;
    // The trailing blank is part of the header and is kept, which explains the two blanks before
    // the colon in the debug form and the one before the closing XML mark.
    BaseString header("h ");
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {BaseFormatDebug, "h  :\n"},
        {BaseFormatJSON, "// h \n"},
        {BaseFormatQuotedPropertyList, "-- h \n"},
        {BaseFormatXMLPropertyList, "<!-- h -->\n"},
        {BaseFormatRaw, "// h \n"},
        {BaseFormatJSON | BaseFormatCompact | BaseFormatHeaderClassName, "// h \n"},
    };
    for (const auto& [formatWord, expected] : cases)
        EXPECT_EQ(textOf(BaseObject::commentLine(formatWord, &header)), expected) << formatWord;

    // The constructor argument decides the marker: an array made with 0 shows M, one made with 1
    // shows none, and neither does null.
    BaseArray lockable(0);
    BaseArray plain(1);
    EXPECT_STREQ(BaseObject::lockMarker(&lockable), "M");
    EXPECT_STREQ(BaseObject::lockMarker(&plain), "");
    EXPECT_STREQ(BaseObject::lockMarker(nullptr), "");
}

TEST(BaseObjectDescription, HeaderFieldsInTheirOrder)
{
    BaseAutoreleasePool pool;
    BaseString* text = BaseString::stringWithCString("T");
    BaseArray lockable(0);
    lockable.addObject(text);
    lockable.addObject(text);
    char address[32];
    // Address and hash can differ between runs, so the expected header is put together from the
    // object itself.
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(&lockable));
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08X", lockable.hash());

    const uint32_t all = BaseFormatHeaderBits;
    // The order is class name, address, hash, entries, retain count and lock marker. Each field
    // but the marker brings its own trailing blank, so M stands directly before the end of the XML
    // comment.
    EXPECT_EQ(textOf(BaseObject::describeHeader(&lockable, all, text, 2, &lockable)),
              std::string("BaseArray @") + address + " H`" + hash + " 2 entries RC=1 M :\nT");
    EXPECT_EQ(textOf(BaseObject::describeHeader(&lockable, BaseFormatXMLPropertyList | all, text, 2, &lockable)),
              std::string("<!-- BaseArray @") + address + " H`" + hash + " 2 entries RC=1 M-->\nT");
    // With no marker, the blank after the entries meets the one before the colon, hence two.
    EXPECT_EQ(textOf(BaseObject::describeHeader(&lockable, 0x28, text, 2, &lockable)),
              "BaseArray 2 entries  :\nT");
    // No header bits, or only bits that a value (-1) does not print: the text itself.
    EXPECT_EQ(BaseObject::describeHeader(&lockable, BaseFormatJSON | BaseFormatCompact, text, 2, &lockable), text);
    // A count of -1 and a null lock object leave both fields empty, so no comment line is made and
    // the same string pointer comes back.
    EXPECT_EQ(BaseObject::describeHeader(&lockable, BaseFormatHeaderCount | BaseFormatHeaderLock, text, -1, nullptr),
              text);
    // Without an object there is no header, whatever bits are set.
    EXPECT_EQ(BaseObject::describeHeader(nullptr, all, text, 2, nullptr), text);
}

TEST(BaseObjectDescription, JoiningItems)
{
    BaseAutoreleasePool pool;
    // The null object keeps the header out, so these checks see the layout alone.
    auto join = [](const BaseArray* items, uint32_t formatWord, const char* open, const char* close,
                   const char* separator) {
        return textOf(BaseObject::joinDescriptionItems(nullptr, formatWord, items, open, close, separator));
    };
    auto two = itemTexts({"1", "2"});
    EXPECT_EQ(join(two, BaseFormatJSON, "[", "]", ","), "[ 1, 2 ]");
    EXPECT_EQ(join(two, BaseFormatDebug, "ARRAY (", ")", ","), "ARRAY ( 1, 2 )");
    EXPECT_EQ(join(two, BaseFormatJSON | BaseFormatCompact, "[", "]", ","), "[1,2]");
    // This shortcut gives the compact layout.
    EXPECT_EQ(textOf(BaseString::stringByJoiningDescriptions(two, "[", "]", ",")), "[1,2]");
    auto none = itemTexts({});
    // The blank after the opening and the one before the closing both stay when there are no
    // items, hence two in a row.
    EXPECT_EQ(join(none, BaseFormatJSON, "[", "]", ","), "[  ]");
    EXPECT_EQ(join(none, BaseFormatJSON | BaseFormatCompact, "[", "]", ","), "[]");
    EXPECT_EQ(join(two, BaseFormatRaw, "", "", ","), " 1, 2 ");

    // A line break in any item: several lines, nested lines indented by two more.
    auto nested = itemTexts({"1", "[\n  2\n]"});
    EXPECT_EQ(join(nested, BaseFormatJSON, "[", "]", ","), "[\n  1,\n  [\n    2\n  ]\n]");
    // Compact wins over the line break rule: the nested text goes in unchanged and without extra
    // indentation.
    EXPECT_EQ(join(nested, BaseFormatJSON | BaseFormatCompact, "[", "]", ","), "[1,[\n  2\n]]");

    // The width rule: separator + 1 + item length summed over the items,
    // several lines only above 60.
    std::string eighteen(18, 'a');
    std::string nineteen(19, 'b');
    // Three items of 1 + 1 + 18 make exactly 60, which still fits on one line; the brackets are
    // not counted.
    auto sixty = itemTexts({eighteen.c_str(), eighteen.c_str(), eighteen.c_str()});
    EXPECT_EQ(join(sixty, BaseFormatJSON, "[", "]", ","), "[ " + eighteen + ", " + eighteen + ", " + eighteen + " ]");
    // One character more gives 20 + 20 + 21 = 61, and the layout changes to several lines.
    auto sixtyOne = itemTexts({eighteen.c_str(), eighteen.c_str(), nineteen.c_str()});
    EXPECT_EQ(join(sixtyOne, BaseFormatJSON, "[", "]", ","),
              "[\n  " + eighteen + ",\n  " + eighteen + ",\n  " + nineteen + "\n]");
    // Without a separator (XML) every item counts 1 + its length.
    std::string twenty(20, 'c');
    // Here 21 + 21 + 18 is 60, so no line break; with the last text at 18 characters the sum is 61
    // and the lines are split.
    auto xmlSixty = itemTexts({twenty.c_str(), twenty.c_str(), std::string(17, 'd').c_str()});
    EXPECT_EQ(join(xmlSixty, BaseFormatXMLPropertyList, "<array>", "</array>", "").find('\n'), std::string::npos);
    auto xmlLong = itemTexts({twenty.c_str(), twenty.c_str(), std::string(18, 'd').c_str()});
    EXPECT_EQ(join(xmlLong, BaseFormatXMLPropertyList, "<array>", "</array>", ""),
              "<array>\n  " + twenty + "\n  " + twenty + "\n  " + std::string(18, 'd') + "\n</array>");

    // With an object the header counts the items.
    BaseArray owner(0);
    // The owner is an empty array, yet the header says 2 entries: the count comes from the items,
    // while the lock marker comes from the owner.
    EXPECT_EQ(textOf(BaseObject::joinDescriptionItems(&owner, BaseFormatJSON | BaseFormatHeaderCount |
                                                                     BaseFormatHeaderLock,
                                                         two, "[", "]", ",")),
              "// 2 entries M\n[ 1, 2 ]");
}

}  // namespace
