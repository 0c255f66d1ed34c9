/*
 * Exercises BaseDictionary through its public interface, with expectations written as plain
 * standard containers and strings. Small helpers turn objects and whole dictionaries into text,
 * and retain counts and counters of live objects show who owns what after a call. A long random
 * run drives a dictionary and a plain chained-table model side by side and compares them after
 * each step, because text outputs depend on entry order. The last tests write documents in JSON
 * and XML property list form and have outside tools read them back, skipping themselves when the
 * tools are not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseException.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedDictionary.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/core/TextReaderSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

std::string text(const BaseObject* object)
{
    BaseString* s = BaseObject::stringFromObject(object, nullptr);
    return s ? std::string(s->bytes(), s->length()) : std::string("<none>");
}

// The entries in iteration order, as key=value texts.
std::map<std::string, std::string> entries(const BaseDictionary* dictionary)
{
    // The map sorts by key text, so a comparison against it holds whatever bucket order the
    // dictionary has. Order itself is checked by other tests with vectors.
    std::map<std::string, std::string> out;
    for (BaseDictionary::ConstIterator it(dictionary); it; it.next())
        out[text(it.key())] = text(it.object());
    return out;
}

class BaseDictionaryTest : public ::testing::Test {
protected:
    // A fixture member outlives the locals of the test body, so objects the pool owns are still
    // alive while the adoptRef holders in a test are given back. Tests that count live objects
    // therefore must hand their objects to nobody but the dictionary.
    BaseAutoreleasePool pool;
};

TEST_F(BaseDictionaryTest, Construction)
{
    BaseDictionary plain;
    EXPECT_EQ(plain.bucketCount(), 8u);
    EXPECT_FALSE(plain.isLockable());
    BaseDictionary locked(0);
    EXPECT_TRUE(locked.isLockable());
    // The bucket count is the smallest power of two that is at least 8 and not below the hint: 0,
    // 5 and 8 give 8, while 9 is already past 8 and gives 16, and 100 gives 128. The exact powers
    // 8 and 16 must not be doubled.
    struct Case {
        uint32_t hint;
        uint32_t buckets;
    } hints[] = {{0, 8}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {100, 128}};
    for (const Case& c : hints)
        EXPECT_EQ(BaseDictionary(1, c.hint).bucketCount(), c.buckets) << c.hint;
    EXPECT_STREQ(plain.className(), "BaseDictionary");

    // A null key is skipped, not taken as the end of the list: "c" follows one and must still be
    // stored. Five pairs are passed and three remain, with one of the skipped pairs holding a
    // value and the other none.
    BaseCStringPair pairs[] = {{"a", "1"}, {"b", "2"}, {nullptr, "x"}, {"c", "3"}, {nullptr, nullptr}};
    auto fromPairs = adoptRef((new BaseDictionary())->initWithCStringPairs(pairs, 5));
    EXPECT_EQ(entries(fromPairs), (std::map<std::string, std::string> {{"a", "1"}, {"b", "2"}, {"c", "3"}}));

    std::vector<BaseCStringPair> many;
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("k" + std::to_string(i));
    // The names are all in place before the first c_str() is taken. Were both vectors filled in
    // one loop, a growing names vector would move its strings, and pointers to short texts kept
    // inside the string objects would dangle.
    for (auto& name : names)
        many.push_back({name.c_str(), "v"});
    auto sized = adoptRef((new BaseDictionary())->initWithCStringPairs(many.data(), 20));
    EXPECT_EQ(sized->bucketCount(), 32u);  // sized for the count
    EXPECT_EQ(sized->count(), 20u);

    BaseKeyObjectPair objectPairs[] = {{baseString("x"), baseString("1")}, {baseString("y"), new (0) BaseNumber(2)}};
    auto fromObjects = adoptRef((new BaseDictionary())->initWithObjectsAndKeys(objectPairs, 2));
    EXPECT_EQ(entries(fromObjects), (std::map<std::string, std::string> {{"x", "1"}, {"y", "2"}}));
}

TEST_F(BaseDictionaryTest, SetGetRemove)
{
    auto d = adoptRef(new BaseDictionary());
    BaseString* key = baseString("key");
    d->setObjectForKey(baseString("one"), key);
    EXPECT_EQ(d->count(), 1u);
    // The lookup uses a second string object of equal text, so it succeeds only if keys are
    // compared by content and not by address.
    EXPECT_EQ(text(d->objectForKey(baseString("key"))), "one");
    EXPECT_EQ(text(d->objectForCStringKey("key")), "one");
    EXPECT_EQ(key->retainCount(), 2);  // retained, never copied

    // Replacing keeps the entry's key.
    BaseString* sameText = baseString("key");
    d->setObjectForKey(baseString("two"), sameText);
    EXPECT_EQ(d->count(), 1u);
    // Had the entry swapped its key for this one, this count would be 2. Callers may rely on the
    // first key object staying in the entry however often the value is replaced.
    EXPECT_EQ(sameText->retainCount(), 1);
    EXPECT_EQ(text(d->objectForKey(key)), "two");
    d->setObjectForCStringKey(baseString("three"), "key");
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(text(d->objectForKey(key)), "three");
    d->setObjectForCStringKey(baseString("x"), "cstring-key");
    EXPECT_EQ(text(d->objectForKey(baseString("cstring-key"))), "x");

    EXPECT_EQ(d->objectForKey(baseString("missing")), nullptr);
    EXPECT_EQ(d->objectForCStringKey("missing"), nullptr);
    // A null key is a valid question with the answer null. The two static forms below add the same
    // tolerance for a null dictionary.
    EXPECT_EQ(d->objectForKey(nullptr), nullptr);
    EXPECT_EQ(BaseDictionary::objectForKey(nullptr, key), nullptr);
    EXPECT_EQ(BaseDictionary::objectForCStringKey(nullptr, "key"), nullptr);

    d->removeObjectForKey(baseString("key"));
    // Removal was asked for with another string of the same text, yet the reference given back
    // must be the one on the stored key: its count falls from 2 to 1.
    EXPECT_EQ(key->retainCount(), 1);
    EXPECT_EQ(d->count(), 1u);
    d->removeObjectForKey(baseString("key"));  // nothing when absent
    d->removeObjectForCStringKey("cstring-key");
    EXPECT_EQ(d->count(), 0u);
}

TEST_F(BaseDictionaryTest, StoringNullRemovesTheKey)
{
    // Mended fault: a null value removes the key instead of keeping a null entry.
    auto d = adoptRef(new BaseDictionary());
    d->setObjectForKey(baseString("v"), baseString("a"));
    d->setObjectForCStringKey(baseString("w"), "b");
    d->setObjectForKey(nullptr, baseString("a"));
    d->setObjectForCStringKey(nullptr, "b");
    // Storing null under an absent key has to be a plain no-op; it must not create an entry first
    // and then fail to take it out again.
    d->setObjectForKey(nullptr, baseString("never-there"));
    EXPECT_EQ(d->count(), 0u);
    EXPECT_EQ(d->objectForCStringKey("a"), nullptr);
    // The whole-dictionary operations work on the result.
    EXPECT_EQ(d->hash(), 0u);
    // Equality needs equal counts, so an entry left behind with a null value would make this
    // differ from a fresh, empty dictionary.
    EXPECT_TRUE(BaseObject::areEqual(d, adoptRef(new BaseDictionary()).get()));
}

TEST_F(BaseDictionaryTest, KeysAndValuesAreReleasedWithTheDictionary)
{
    // The counter is static and shared by the tests, so the checks are made relative to its value
    // on entry and not to zero.
    int start = CountedObject::live;
    {
        auto d = adoptRef(new BaseDictionary());
        // Fifty keys take the table from 8 buckets through 16 and 32 to 64. Moving the entries on
        // the way must neither drop nor add a reference, or the live count below would be off.
        for (int i = 0; i < 50; ++i) {
            auto* object = new CountedObject();
            d->setObjectForKey(object, baseString(("k" + std::to_string(i)).c_str()));
            // Gives back the creator's reference, so that the dictionary's is the only one left
            // and the object's life shows exactly when the dictionary lets go.
            BaseObject::release(object);
        }
        EXPECT_EQ(CountedObject::live, start + 50);
        auto* replacement = new CountedObject();
        d->setObjectForCStringKey(replacement, "k3");  // the old value is released
        BaseObject::release(replacement);
        EXPECT_EQ(CountedObject::live, start + 50);
        d->removeObjectForCStringKey("k4");
        EXPECT_EQ(CountedObject::live, start + 49);
    }
    // The pool is still alive here, so a value that had been passed to it instead of being
    // released would still be counted.
    EXPECT_EQ(CountedObject::live, start);
}

// A value that, when it goes, looks at the dictionary that held it and
// stores a key there.
class ReturningValue : public BaseObject {
public:
    explicit ReturningValue(BaseDictionary* dictionary) : dictionary_(dictionary) {}
    ~ReturningValue() override
    {
        // Runs in the middle of removeAllObjects, when the dictionary drops the last reference. It
        // sees a count of 0 only if the dictionary is already empty before it releases its first
        // value, and the store at the end needs a table that is fit to take an entry at that
        // moment.
        seenCount = dictionary_->count();
        seenOther = dictionary_->objectForCStringKey("other");
        dictionary_->setCStringForCStringKey("back", "stored while emptying");
    }
    // Static because the object that records these is being destroyed; the test reads them after
    // it is gone.
    static inline uint32_t seenCount = 0;
    static inline BaseObject* seenOther = nullptr;

private:
    // Not retained: the dictionary holds this value, so a reference back would form a cycle and
    // neither would ever be destroyed. The dictionary must therefore outlive the value.
    BaseDictionary* dictionary_;
};

TEST_F(BaseDictionaryTest, AValueReleasedWhileEmptyingFindsTheDictionaryEmpty)
{
    auto d = adoptRef(new BaseDictionary());
    for (int i = 0; i < 20; ++i)
        d->setCStringForCStringKey("v", ("key" + std::to_string(i)).c_str());
    // The temporary holder gives up its reference at the end of this statement, which leaves the
    // dictionary's as the last one. Emptying the dictionary is then what runs the destructor.
    d->setObjectForCStringKey(adoptRef(new ReturningValue(d.get())).get(), "returning");
    d->setCStringForCStringKey("v", "other");
    d->removeAllObjects();
    EXPECT_EQ(ReturningValue::seenCount, 0u);
    EXPECT_EQ(ReturningValue::seenOther, nullptr);
    // The entry stored by the destructor must survive the rest of the emptying. If the count or
    // the bucket heads were reset after the values were released, it would be lost.
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(text(d->objectForCStringKey("stored while emptying")), "back");
}

TEST_F(BaseDictionaryTest, OwnedValuesAreTakenOverWithoutARetain)
{
    int start = CountedObject::live;
    {
        auto d = adoptRef(new BaseDictionary(1, 2));
        auto* first = new CountedObject();
        BaseString* key = baseString("k");
        int keyCount = key->retainCount();
        d->setOwnedObjectForKey(first, key);
        // The count was 1 when the object was created and is still 1: the reference changed hands.
        // The test must not release it, since the dictionary will.
        EXPECT_EQ(first->retainCount(), 1);  // the dictionary's, once the caller's
        EXPECT_EQ(key->retainCount(), keyCount + 1);  // the key is retained as usual
        EXPECT_EQ(d->objectForCStringKey("k"), first);

        // A repeated key keeps the new value and releases the old one.
        auto* second = new CountedObject();
        d->setOwnedObjectForKey(second, baseString("k"));
        EXPECT_EQ(d->count(), 1u);
        EXPECT_EQ(d->objectForKey(key), second);
        // Two objects were created and one is alive, so taking over the second released the first,
        // and the second was not retained a further time.
        EXPECT_EQ(CountedObject::live, start + 1);

        // Without a key the value is not stored, and not kept either.
        d->setOwnedObjectForKey(new CountedObject(), nullptr);
        // The reference was handed over with the call, so the dictionary has to release the value
        // even though it stores nothing. Otherwise the caller, who no longer owns it, would leak
        // it.
        EXPECT_EQ(CountedObject::live, start + 1);
        // Without a value the key is removed, as by setObjectForKey.
        d->setOwnedObjectForKey(nullptr, key);
        EXPECT_EQ(d->count(), 0u);
        EXPECT_EQ(CountedObject::live, start);
    }
    EXPECT_EQ(CountedObject::live, start);
}

TEST_F(BaseDictionaryTest, OwnedKeysAreTakenOverToo)
{
    auto d = adoptRef(new BaseDictionary());
    auto key = adoptRef(new BaseString("k"));
    auto other = adoptRef(new BaseString("k"));  // equal, another object
    // The retain makes the reference that is given away, so the local holder keeps its own. The
    // key goes from 1 to 2 here and the call itself must leave it at 2.
    d->setOwnedObjectForOwnedKey(new BaseNumber(1), BaseObject::retain(key.get()));
    EXPECT_EQ(key->retainCount(), 2);  // ours and the dictionary's, taken over
    // The key is there already: the entry keeps its key and gives this one back.
    d->setOwnedObjectForOwnedKey(new BaseNumber(2), BaseObject::retain(other.get()));
    // The count went from 1 to 2 for the call and is back at 1: the entry kept its first key, and
    // the surplus reference was released, not leaked.
    EXPECT_EQ(other->retainCount(), 1);
    EXPECT_EQ(d->intForCStringKey("k", 0), 2);
    EXPECT_EQ(key->retainCount(), 2);
    // Without a value the key is removed and the reference given back.
    d->setOwnedObjectForOwnedKey(nullptr, BaseObject::retain(other.get()));
    EXPECT_EQ(d->count(), 0u);
    EXPECT_EQ(other->retainCount(), 1);
    // Removing the entry releases the key it had kept since the first store, which leaves only the
    // holder of this test.
    EXPECT_EQ(key->retainCount(), 1);
}

TEST_F(BaseDictionaryTest, RehashWhenTheCountExceedsTheBuckets)
{
    auto d = adoptRef(new BaseDictionary());
    for (int i = 1; i <= 8; ++i)
        d->setObjectForCStringKey(baseString("v"), ("key" + std::to_string(i)).c_str());
    // The table grows only when the count exceeds the buckets, so eight keys in eight buckets are
    // still full but not over. Replacing a value adds no entry and must not trigger growth either.
    EXPECT_EQ(d->bucketCount(), 8u);
    d->setObjectForCStringKey(baseString("v"), "key8");  // not a new key
    EXPECT_EQ(d->bucketCount(), 8u);
    d->setObjectForCStringKey(baseString("v"), "key9");  // the ninth distinct key
    EXPECT_EQ(d->bucketCount(), 16u);
    for (int i = 10; i <= 1000; ++i)
        d->setObjectForKey(new (0) BaseNumber(i), baseString(("key" + std::to_string(i)).c_str()));
    // From 16 the table doubles each time the count passes the bucket count: the 17th key gives
    // 32, and so on until the 513th gives 1024, which holds all 1000.
    EXPECT_EQ(d->bucketCount(), 1024u);
    EXPECT_EQ(d->count(), 1000u);
    // Starts at 10 because the first nine keys hold the text "v" and not a number. The default of
    // -1 matches none of the expected values, so a lost entry shows.
    for (int i = 10; i <= 1000; ++i)
        EXPECT_EQ(d->intForCStringKey(("key" + std::to_string(i)).c_str(), -1), i);
}

// ---- the chained table, step by step against a model -------------------------------

// The chained table as the dictionary is meant to keep it: chains from head
// to tail, a new key at the head of its bucket, and a rehash that moves every
// entry, bucket by bucket from the head of each chain, to the head of its new
// bucket. Text outputs depend on this order.
class ChainedTableModel {
public:
    struct Entry {
        std::string key;
        uint32_t hash;
        std::string value;
    };

    // The count must be a power of two, as chain() masks the hash with the count less one. The
    // random test passes the dictionary's own bucket count.
    explicit ChainedTableModel(uint32_t bucketCount) : chains_(bucketCount) {}

    uint32_t bucketCount() const { return static_cast<uint32_t>(chains_.size()); }
    uint32_t count() const { return count_; }

    // The pointer leads into a chain's vector and holds only until the next set, remove or clear,
    // which may move or destroy the entries.
    const std::string* find(const std::string& key, uint32_t hash) const
    {
        for (const Entry& entry : chain(hash)) {
            if (entry.key == key)
                return &entry.value;
        }
        return nullptr;
    }

    void set(const std::string& key, uint32_t hash, const std::string& value)
    {
        std::vector<Entry>& entries = chain(hash);
        for (Entry& entry : entries) {
            if (entry.key == key) {
                entry.value = value;
                return;
            }
        }
        // The new entry goes in first and the growth check follows, so the rehash moves it along
        // with the others. With 8 buckets the ninth entry is put at the head of its old chain and
        // is then moved to one of 16. A replaced value, by contrast, keeps its place in the chain.
        entries.insert(entries.begin(), {key, hash, value});
        if (++count_ > bucketCount())
            rehash();
    }

    void remove(const std::string& key, uint32_t hash)
    {
        std::vector<Entry>& entries = chain(hash);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->key == key) {
                // The erase closes the gap and leaves the rest of the chain in order. It also
                // makes the iterator invalid, so the loop must be left at once; keys are unique,
                // so there is nothing more to find.
                entries.erase(it);
                --count_;
                return;
            }
        }
    }

    void clear()
    {
        // The chains are emptied but not reduced in number. As difference() compares bucket counts
        // too, the dictionary is expected to keep its size when emptied.
        for (std::vector<Entry>& entries : chains_)
            entries.clear();
        count_ = 0;
    }

    // Buckets by index, each chain from its head.
    std::vector<const Entry*> order() const
    {
        std::vector<const Entry*> result;
        for (const std::vector<Entry>& entries : chains_) {
            for (const Entry& entry : entries)
                result.push_back(&entry);
        }
        return result;
    }

private:
    // With a power of two the mask picks the low bits of the hash: hash 43 falls into bucket 3 of
    // 8 and, after a doubling, into bucket 11 of 16. A bucket thus splits into itself and the one
    // at its index plus the old count.
    std::vector<Entry>& chain(uint32_t hash) { return chains_[hash & (bucketCount() - 1)]; }
    const std::vector<Entry>& chain(uint32_t hash) const { return chains_[hash & (bucketCount() - 1)]; }

    void rehash()
    {
        std::vector<std::vector<Entry>> chains(chains_.size() * 2);
        for (const std::vector<Entry>& entries : chains_) {
            for (const Entry& entry : entries) {
                std::vector<Entry>& target = chains[entry.hash & (chains.size() - 1)];
                // Putting each entry at the head turns around those that stay together. A chain of
                // hashes 0, 8, 16 in bucket 0 of 8 becomes 16, 0 in bucket 0 of 16, with 8 alone
                // in bucket 8. Appending instead would keep the same entries but give another
                // iteration order.
                target.insert(target.begin(), entry);
            }
        }
        chains_.swap(chains);
    }

    std::vector<std::vector<Entry>> chains_;
    uint32_t count_ = 0;
};

// A value that writes its name to a log when it goes.
class LoggedValue : public BaseObject {
public:
    LoggedValue(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    ~LoggedValue() override { log_.push_back(name_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    // A reference, so the log must outlive the value. The tests declare the log before the
    // dictionary, which makes it the later of the two to be destroyed.
    std::vector<std::string>& log_;
};

// Where the dictionary and the model part, or "" when they agree.
std::string difference(const BaseDictionary& dictionary, const ChainedTableModel& model)
{
    // Compared first because a different bucket count shifts the whole order, and a message about
    // some entry would then say little about the cause.
    if (dictionary.count() != model.count() || dictionary.bucketCount() != model.bucketCount())
        return "count " + std::to_string(dictionary.count()) + "/" + std::to_string(model.count()) + ", buckets " +
               std::to_string(dictionary.bucketCount()) + "/" + std::to_string(model.bucketCount());
    std::vector<const ChainedTableModel::Entry*> expected = model.order();
    size_t i = 0;
    for (BaseDictionary::ConstIterator it(&dictionary); it; it.next(), ++i) {
        // Guards the indexing below: if the dictionary's walk yields more entries than the model
        // has, the function returns before reading past the end of the expected list.
        if (i == expected.size())
            return "more entries than the model";
        const auto* value = dynamic_cast<const LoggedValue*>(it.object());
        // The cast gives null for a value of another type, and the null test comes before name()
        // is called. Key and value are both compared, so a value that ended up under the wrong key
        // is noticed even when the order of the keys is right.
        if (it.key()->view() != expected[i]->key || !value || value->name() != expected[i]->value)
            return "entry " + std::to_string(i) + " is " + std::string(it.key()->view()) + ", the model has " +
                   expected[i]->key;
    }
    return i == expected.size() ? "" : "fewer entries than the model";
}

TEST_F(BaseDictionaryTest, ARandomRunKeepsTheChainedTableOrder)
{
    struct Case {
        uint32_t seed;
        uint32_t hint;
        bool tableInBlock;
    };
    // The seeds are fixed, so a failing step can be repeated. The hints give first tables of 8, 8,
    // 16 and 128 buckets, and the last two cases repeat 16 and 128 with the table in the
    // dictionary's own block.
    const Case cases[] = {{1, 8, false}, {2, 1, false}, {3, 9, false}, {4, 100, false}, {5, 9, true}, {6, 100, true}};
    // Two keys that share a hash, so that one chain holds both at any size.
    std::vector<std::string> keys = {"packages/charts/region/tile_00028447.png",
                                     "packages/charts/region/tile_00142175.png"};
    for (int i = 0; i < 600; ++i)
        keys.push_back("k" + std::to_string(i));
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        // Must stay above the dictionary: when an ASSERT leaves the test early, the values
        // destroyed with the dictionary still write to this log.
        std::vector<std::string> log;
        std::mt19937 random(c.seed);
        auto d = adoptRef(c.tableInBlock ? BaseDictionary::newWithBuckets(c.hint) : new BaseDictionary(1, c.hint));
        // Starts from the dictionary's actual bucket count and not from the hint, so this run
        // checks order and growth only; how a hint is rounded is checked in Construction.
        ChainedTableModel model(d->bucketCount());
        for (int step = 0; step < 3000; ++step) {
            const std::string& keyText = keys[random() % keys.size()];
            // A new key object each step, so finds, replacements and removals have to match by
            // text. The model has no hash function and takes the key's own, which puts both sides
            // into the same buckets.
            auto key = adoptRef(new BaseString(keyText.data(), static_cast<int>(keyText.size())));
            uint32_t hash = key->hash();
            std::string valueName = "v" + std::to_string(step);
            // Of 100 draws, 55 store and 35 remove. With 602 keys the dictionary therefore tends
            // towards about 602 * 55 / 90, or 368 entries: enough to pass 256 and grow to 512
            // buckets, while chains keep losing entries from head, middle and tail.
            uint32_t choice = random() % 100;
            if (choice < 40) {
                auto value = adoptRef(new LoggedValue(valueName, log));
                d->setObjectForKey(value.get(), key.get());
                model.set(keyText, hash, valueName);
            } else if (choice < 48) {
                auto value = adoptRef(new LoggedValue(valueName, log));
                d->setObjectForCStringKey(value.get(), keyText.c_str());
                model.set(keyText, hash, valueName);
            } else if (choice < 55) {
                // Both references are given away, the value's from its creation and the key's from
                // the retain. On a repeated key the dictionary must release the latter, on a new
                // one keep it.
                d->setOwnedObjectForOwnedKey(new LoggedValue(valueName, log), BaseObject::retain(key.get()));
                model.set(keyText, hash, valueName);
            } else if (choice < 75) {
                d->removeObjectForKey(key.get());
                model.remove(keyText, hash);
            } else if (choice < 85) {
                d->removeObjectForCStringKey(keyText.c_str());
                model.remove(keyText, hash);
            } else if (choice < 90) {
                // The model is asked before it is changed on the next line, so it still knows
                // whether the key held a value: the code is 2 if it did and 8 if not.
                EXPECT_EQ(d->setValueForKey(nullptr, key.get()), model.find(keyText, hash) ? 2 : 8);
                // A draw of 90 empties the dictionary only one time in twenty; otherwise it falls
                // through to the lookup. Emptying more often would keep the count too low for the
                // table to grow.
                model.remove(keyText, hash);
            } else if (choice == 90 && random() % 20 == 0) {
                d->removeAllObjects();
                model.clear();
            } else {
                const std::string* expected = model.find(keyText, hash);
                const auto* found = dynamic_cast<const LoggedValue*>(d->objectForKey(key.get()));
                // Stops the test when only one side has the key, so the names are compared below
                // only when both pointers are non-null.
                ASSERT_EQ(found != nullptr, expected != nullptr) << keyText;
                if (found) {
                    EXPECT_EQ(found->name(), *expected);
                }
                EXPECT_EQ(d->objectForCStringKey(keyText.c_str()), found);
            }
            // A full walk after each step names the first step at which the two part. Checking
            // only at the end would leave the cause anywhere among 3000 steps.
            std::string mismatch = difference(*d, model);
            ASSERT_EQ(mismatch, "") << "after step " << step;
        }
        EXPECT_GT(model.bucketCount(), 256u);  // the run rehashed several times
        // The dictionary releases its values bucket by bucket.
        std::vector<std::string> expectedLog;
        for (const ChainedTableModel::Entry* entry : model.order())
            expectedLog.push_back(entry->value);
        // Drops the names logged by values that were replaced or removed during the run. The
        // expected names were copied out before, and from here on the log holds only what the
        // destruction of the dictionary writes.
        log.clear();
        d = nullptr;
        EXPECT_EQ(log, expectedLog);
    }
}

// A dictionary whose first table lies in its own block: emptied, destroyed
// and grown while the table is there, it behaves as any other.
TEST_F(BaseDictionaryTest, ATableInTheDictionarysBlockIsUsedAndLeftLikeAnyOther)
{
    std::vector<std::string> log;
    // Hands over both the value and the key, so the dictionary is the sole owner and the log tells
    // exactly when it releases a value.
    auto fill = [&](BaseDictionary* d, int count) {
        for (int i = 0; i < count; ++i) {
            std::string name = "v" + std::to_string(i);
            d->setOwnedObjectForOwnedKey(new LoggedValue(name, log), new BaseString(name.c_str()));
        }
    };
    {
        auto d = adoptRef(BaseDictionary::newWithBuckets(9));
        EXPECT_EQ(d->bucketCount(), 16u);
        fill(d.get(), 12);
        d->removeAllObjects();
        EXPECT_EQ(log.size(), 12u);
        EXPECT_EQ(d->count(), 0u);
        // Storing again after the emptying shows that the table in the block is still in use and
        // was not given back with its entries.
        fill(d.get(), 3);
        EXPECT_NE(d->objectForCStringKey("v2"), nullptr);
        log.clear();
    }
    // Release follows bucket order, which depends on the hashes. Sorting leaves just the question
    // of whether each of the three values was released exactly once.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string> {"v0", "v1", "v2"}));
    {
        log.clear();
        auto d = adoptRef(BaseDictionary::newWithBuckets(2));
        // A hint of 2 gives 8 buckets. The 9th, 17th and 33rd keys then double the table to 16, 32
        // and 64; the first doubling leaves the table in the block, which must not be freed as an
        // allocation of its own.
        fill(d.get(), 40);  // the table moves out of the block
        EXPECT_EQ(d->bucketCount(), 64u);
        for (int i = 0; i < 40; ++i)
            EXPECT_NE(d->objectForCStringKey(("v" + std::to_string(i)).c_str()), nullptr) << i;
        // Moving entries to a bigger table copies their references. A name in the log here would
        // mean that a value was released while the dictionary still points to it.
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log.size(), 40u);
    // Past the largest tail the table takes a block of its own.
    auto large = adoptRef(BaseDictionary::newWithBuckets(1u << 16));
    EXPECT_EQ(large->bucketCount(), 1u << 16);
    fill(large.get(), 5);
    EXPECT_EQ(large->count(), 5u);
}

TEST_F(BaseDictionaryTest, KeysSharingAHashAreKeptApart)
{
    // Two 40-byte paths with the same hash land in one chain; each operation
    // must still find its own entry, by key and by zero-terminated text.
    const char* tileA = "packages/charts/region/tile_00028447.png";
    const char* tileB = "packages/charts/region/tile_00142175.png";
    // The rest of the test is about collisions and proves nothing unless these two hashes agree,
    // so it stops here if they do not.
    ASSERT_EQ(baseString(tileA)->hash(), baseString(tileB)->hash());
    auto d = adoptRef(new BaseDictionary());
    d->setObjectForKey(baseString("a"), baseString(tileA));
    d->setObjectForCStringKey(baseString("b"), tileB);
    EXPECT_EQ(d->count(), 2u);
    EXPECT_EQ(text(d->objectForKey(baseString(tileA))), "a");
    EXPECT_EQ(text(d->objectForCStringKey(tileB)), "b");
    d->setObjectForCStringKey(baseString("a2"), tileA);  // replaces, no new entry
    EXPECT_EQ(d->count(), 2u);
    // The entry for tileB was added later and so stands at the head of the shared chain. Taking it
    // out has to relink the bucket to the entry for tileA, which the lookup after next confirms.
    d->removeObjectForKey(baseString(tileB));
    EXPECT_EQ(d->objectForCStringKey(tileB), nullptr);
    EXPECT_EQ(text(d->objectForKey(baseString(tileA))), "a2");
    // Enough other keys to rehash several times: both stay reachable.
    d->setObjectForCStringKey(baseString("b"), tileB);
    // With the two paths the dictionary holds 102 entries, which takes 128 buckets. The paths
    // share a bucket at each size, since their whole hashes are equal.
    for (int i = 0; i < 100; ++i)
        d->setIntForCStringKey(i, ("filler/" + std::to_string(i)).c_str(), 1);
    EXPECT_EQ(text(d->objectForCStringKey(tileA)), "a2");
    EXPECT_EQ(text(d->objectForKey(baseString(tileB))), "b");
}

TEST_F(BaseDictionaryTest, CStringTwinsMatchStringKeys)
{
    auto d = adoptRef(new BaseDictionary());
    const char* keys[] = {"", "a", "waypoint_id", "a key that is longer than thirty-two bytes in all"};
    for (const char* k : keys)
        d->setObjectForKey(baseString(k), baseString(k));
    for (const char* k : keys) {
        EXPECT_EQ(text(d->objectForCStringKey(k)), k);
        // The twins look in the bucket that hashBytes gives, so both hashes must agree for the
        // empty key and for long ones too; otherwise an entry stored by one form would be missed
        // by the other.
        EXPECT_EQ(BaseString::hashBytes(k), baseString(k)->hash());
    }
    // A key with an embedded zero is not found by its zero-terminated prefix.
    d->setObjectForKey(baseString("zero"), adoptRef(new BaseString("ab\0cd", 5)).get());
    d->setObjectForCStringKey(baseString("prefix"), "ab");
    EXPECT_EQ(text(d->objectForCStringKey("ab")), "prefix");
    // Four keys from the list and two more. The five-byte key and "ab" count as separate entries,
    // so the second store did not replace the first.
    EXPECT_EQ(d->count(), 6u);
}

TEST_F(BaseDictionaryTest, TypedSettersAndGetters)
{
    auto d = adoptRef(new BaseDictionary());
    d->setIntForKey(42, baseString("int"), 1);
    d->setIntForCStringKey(-5, "intText", 0);
    d->setDoubleForKey(2.5, baseString("double"), 1);
    d->setDoubleForCStringKey(2.5, "doubleText", 0);
    d->setCStringForCStringKey("hello", "string");
    // Too large for a 32-bit int, so reading it back correctly shows that the long long getter
    // converts the text at full width.
    d->setObjectForCStringKey(baseString("9000000000"), "big");

    EXPECT_TRUE(BaseObject::hasClassName(d->objectForCStringKey("int"), "BaseNumber"));
    EXPECT_EQ(text(d->objectForCStringKey("intText")), "-5");
    // Stored with asNumber 0, the value becomes text through "%f", which writes six decimals. The
    // double getter below still reads it back as 2.5.
    EXPECT_EQ(text(d->objectForCStringKey("doubleText")), "2.500000");
    EXPECT_TRUE(BaseObject::hasClassName(d->objectForCStringKey("double"), "BaseNumber"));

    EXPECT_EQ(d->intForKey(baseString("int"), -1), 42);
    EXPECT_EQ(d->intForCStringKey("intText", -1), -5);
    EXPECT_EQ(d->intForCStringKey("missing", -1), -1);
    EXPECT_EQ(d->longLongForKey(baseString("big"), -1), 9000000000ll);
    EXPECT_EQ(d->longLongForCStringKey("int", -1), 42);
    EXPECT_DOUBLE_EQ(d->doubleForKey(baseString("double"), -1), 2.5);
    EXPECT_DOUBLE_EQ(d->doubleForCStringKey("doubleText", -1), 2.5);
    EXPECT_DOUBLE_EQ(d->doubleForCStringKey("missing", 7.5), 7.5);
    BaseString* fallback = baseString("fallback");
    EXPECT_EQ(text(d->stringForKey(baseString("string"), fallback)), "hello");
    EXPECT_EQ(text(d->stringForCStringKey("int", fallback)), "42");
    // The default comes back as the very same object, so the pointers can be compared.
    EXPECT_EQ(d->stringForCStringKey("missing", fallback), fallback);

    // A null dictionary gives the defaults.
    EXPECT_EQ(BaseDictionary::intForKey(nullptr, baseString("int"), 3), 3);
    EXPECT_EQ(BaseDictionary::intForCStringKey(nullptr, "int", 3), 3);
    EXPECT_EQ(BaseDictionary::longLongForKey(nullptr, baseString("int"), 4), 4);
    EXPECT_DOUBLE_EQ(BaseDictionary::doubleForCStringKey(nullptr, "x", 1.5), 1.5);
    EXPECT_EQ(BaseDictionary::stringForKey(nullptr, baseString("x"), fallback), fallback);
}

TEST_F(BaseDictionaryTest, AllKeysAndValuesInBucketOrder)
{
    auto d = adoptRef(new BaseDictionary());
    for (const char* k : {"alpha", "beta", "gamma", "delta"})
        d->setObjectForCStringKey(baseString((std::string(k) + "!").c_str()), k);
    // Taken after the fill, whose strings went through helpers of their own, so the difference
    // below counts just the two arrays.
    size_t before = pool.count();
    BaseTypedArray<BaseString>* keys = d->allKeys();
    BaseArray* values = d->allValues();
    EXPECT_EQ(pool.count(), before + 2);  // pool-owned
    ASSERT_EQ(keys->count(), 4u);
    ASSERT_EQ(values->count(), 4u);
    uint32_t i = 0;
    uint32_t lastBucket = 0;
    for (BaseDictionary::ConstIterator it(d); it; it.next(), ++i) {
        EXPECT_EQ(keys->objectAtIndex(i), it.key());
        EXPECT_EQ(values->objectAtIndex(i), it.object());
        // The same mask as the table uses. The buckets met along the walk may repeat, for a chain,
        // but never go down.
        uint32_t bucket = it.key()->hash() & (d->bucketCount() - 1);
        EXPECT_GE(bucket, lastBucket);  // buckets by index
        lastBucket = bucket;
        // Each value is its key plus "!", so this also shows that keys and values are still paired
        // and not merely both present.
        EXPECT_EQ(text(it.object()), text(it.key()) + "!");
    }
}

TEST_F(BaseDictionaryTest, AddEntriesFromDictionary)
{
    auto a = adoptRef(new BaseDictionary());
    a->setCStringForCStringKey("1", "x");
    a->setCStringForCStringKey("2", "y");
    auto b = adoptRef(new BaseDictionary());
    b->setCStringForCStringKey("old", "y");
    b->setCStringForCStringKey("3", "z");
    // "y" is in both: the incoming "2" replaces "old", while "z" is left alone. Adding the
    // dictionary to itself and adding null must then change nothing.
    b->addEntriesFromDictionary(a);
    b->addEntriesFromDictionary(b);
    b->addEntriesFromDictionary(nullptr);
    EXPECT_EQ(entries(b), (std::map<std::string, std::string> {{"x", "1"}, {"y", "2"}, {"z", "3"}}));
}

TEST_F(BaseDictionaryTest, EqualityAndHash)
{
    auto a = adoptRef(new BaseDictionary());
    // Starts with 64 buckets and is filled backwards, while the first grows from 8 to 16. Equality
    // and hash must not depend on the layout or on the order of insertion.
    auto b = adoptRef(new BaseDictionary(1, 64));
    const char* keys[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    for (int i = 0; i < 10; ++i)
        a->setIntForCStringKey(i, keys[i], 1);
    for (int i = 9; i >= 0; --i)
        b->setIntForCStringKey(i, keys[i], 1);
    EXPECT_TRUE(BaseObject::areEqual(a, b));
    EXPECT_EQ(a->hash(), b->hash());  // insertion order does not matter

    uint32_t expected = 0;
    // XOR gives the same result in whatever order the entries are combined, which is why two
    // tables of different layout can have one hash.
    for (int i = 0; i < 10; ++i)
        expected ^= baseString(keys[i])->hash() ^ adoptRef(new BaseNumber(i))->hash();
    EXPECT_EQ(a->hash(), expected);
    EXPECT_EQ(BaseDictionary().hash(), 0u);

    // The count stays the same here and only a value differs. The next case has all the shared
    // values equal again and differs by one entry more.
    b->setIntForCStringKey(100, "ten", 1);
    EXPECT_FALSE(BaseObject::areEqual(a, b));
    b->setIntForCStringKey(9, "ten", 1);
    b->setIntForCStringKey(9, "eleven", 1);
    EXPECT_FALSE(BaseObject::areEqual(a, b));

    auto typed = adoptRef(new BaseTypedDictionary<BaseNumber>());
    typed->addEntriesFromDictionary(a);
    EXPECT_STREQ(typed->className(), "BaseDictionary");
    EXPECT_FALSE(BaseObject::areEqual(a, typed));  // a distinct concrete class
    EXPECT_EQ(typed->objectForCStringKey("three")->intValue(), 2);
}

TEST_F(BaseDictionaryTest, Copies)
{
    auto source = adoptRef(new BaseDictionary(0));
    source->setCStringForCStringKey("v", "text");
    source->setIntForCStringKey(3, "number", 1);
    // Has no copy to give, so the deep copy holds two entries of three while the shallow one,
    // which shares its values, holds all three.
    source->setObjectForCStringKey(new (0) CountedObject(), "uncopyable");

    auto deep = adoptRef(source->copy(0));
    EXPECT_EQ(deep->retainCount(), 1);
    EXPECT_FALSE(deep->isLockable());
    EXPECT_EQ(deep->count(), 2u);  // the entry that cannot be copied is left out
    EXPECT_NE(deep->objectForCStringKey("text"), source->objectForCStringKey("text"));
    EXPECT_TRUE(BaseObject::areEqual(deep->objectForCStringKey("text"), source->objectForCStringKey("text")));

    auto shallow = adoptRef(source->copy(1));
    EXPECT_EQ(shallow->count(), 3u);
    EXPECT_EQ(shallow->objectForCStringKey("uncopyable"), source->objectForCStringKey("uncopyable"));
    EXPECT_TRUE(BaseObject::areEqual(shallow, source));

    auto other = adoptRef(source->copy(5));
    // An unknown depth gives an empty dictionary and not null, so the result can be used without a
    // check.
    EXPECT_EQ(other->count(), 0u);

    auto typed = adoptRef(new BaseTypedDictionary<BaseString>());
    typed->setObjectForCStringKey(baseString("x"), "k");
    auto typedCopy = adoptRef(typed->copy(0));
    // Dictionaries of different concrete classes are unequal even with the same entries, as
    // EqualityAndHash shows, so this also proves that the copy is of the typed class.
    EXPECT_TRUE(BaseObject::areEqual(typed, typedCopy));
}

TEST_F(BaseDictionaryTest, KeyValueResultCodes)
{
    auto d = adoptRef(new BaseDictionary());
    EXPECT_EQ(d->setValueForKey(baseString("v"), baseString("a")), 1);
    EXPECT_EQ(d->setValueForKey(baseString("w"), baseString("a")), 4);
    EXPECT_EQ(text(d->valueForKey(baseString("a"))), "w");
    EXPECT_EQ(d->setValueForKey(nullptr, baseString("a")), 2);
    EXPECT_EQ(d->count(), 0u);
    EXPECT_EQ(d->setValueForKey(nullptr, baseString("a")), 8);
    EXPECT_EQ(d->valueForKey(baseString("a")), nullptr);
    // Besides 1 for a new entry, 4 for a replaced value, 2 for a removal and 8 for nothing to
    // remove, a null key gives -1.
    EXPECT_EQ(d->setValueForKey(baseString("v"), nullptr), -1);
}

TEST_F(BaseDictionaryTest, Iterators)
{
    int visits = 0;
    for (BaseDictionary::Iterator it(nullptr); it; it.next())
        ++visits;
    for (const BaseDictionary::Entry& entry : BaseDictionary::ConstIterator(nullptr)) {
        (void)entry;
        ++visits;
    }
    EXPECT_EQ(visits, 0);  // a null dictionary visits nothing

    auto d = adoptRef(new BaseDictionary());
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        std::string key = "key" + std::to_string(i);
        d->setCStringForCStringKey("v", key.c_str());
        expected.insert(key);
    }
    std::set<std::string> seen;
    std::vector<std::string> order;
    // The loop keeps the temporary iterator alive until it ends, and with it the dictionary's
    // lock; the positions it steps through hold no lock themselves.
    for (const BaseDictionary::Entry& entry : BaseDictionary::Iterator(d)) {
        seen.insert(text(entry.key));
        order.push_back(text(entry.key));
    }
    EXPECT_EQ(seen, expected);
    std::vector<std::string> recordOrder;
    for (BaseDictionary::ConstIterator it(d); it; ++it)
        recordOrder.push_back(text(it.key()));
    // The range loop steps Position objects and the other loop steps the iterator itself. These
    // are separate paths through the table and must give the same order.
    EXPECT_EQ(order, recordOrder);

    auto typed = adoptRef(new BaseTypedDictionary<BaseString>());
    typed->setObjectForCStringKey(baseString("x"), "k");
    for (BaseTypedDictionary<BaseString>::Iterator it(typed); it; it.next())
        EXPECT_EQ(it.object()->length(), 1u);
}

TEST_F(BaseDictionaryTest, AWalkThatInsertsReadsOnlyTheCurrentTable)
{
    // A walk must not insert, but one that does (doubling the table several
    // times under it) must still read live entries only and come to an end.
    auto d = adoptRef(new BaseDictionary());
    // Eight entries fill the eight buckets, so the very first insert made during the walk below
    // replaces the table.
    for (int i = 0; i < 8; ++i)
        d->setCStringForCStringKey("old", ("old" + std::to_string(i)).c_str());
    int visits = 0;
    for (BaseDictionary::ConstIterator it(d); it; it.next()) {
        if (visits++ == 0) {
            for (int i = 0; i < 100; ++i)
                d->setCStringForCStringKey("new", ("new" + std::to_string(i)).c_str());
        }
        // Slots keep their numbers when the table doubles, so the walk's slot still names the same
        // entry after the inserts. A lookup by its key must find the same value; an address into
        // the replaced table would not do.
        EXPECT_EQ(d->objectForKey(it.key()), it.object());
    }
    EXPECT_EQ(d->bucketCount(), 128u);
    // The walk goes on from its bucket index in the new chains (some entries
    // may come again) and ends.
    EXPECT_GT(visits, 1);
}

TEST_F(BaseDictionaryTest, IteratorsHoldTheLock)
{
    auto d = adoptRef(new BaseDictionary(0));
    d->setCStringForCStringKey("v", "k");
    {
        // The inner block sets the iterator's lifetime: its end destroys the iterator, and the
        // check after the block needs the lock to be free again.
        BaseDictionary::ConstIterator it(d);
        EXPECT_FALSE(lockFreeForAnotherThread(*d));
    }
    EXPECT_TRUE(lockFreeForAnotherThread(*d));
}

// ---- description formats -------------------------------------------------------------

TEST_F(BaseDictionaryTest, TextsInEveryFormat)
{
    auto one = adoptRef(new BaseDictionary());
    one->setCStringForCStringKey("v", "k");
    // One entry only, so bucket order cannot affect the texts. An item is key, separator and value
    // with a space between each; the XML form has an empty separator, which leaves the two spaces
    // after "</key>", and the compact forms drop them.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {BaseFormatDebug, "DICTIONARY ( k -> \"v\" )"},
        {BaseFormatJSON, "{ \"k\" : \"v\" }"},
        {BaseFormatJSON | BaseFormatCompact, "{\"k\":\"v\"}"},
        {BaseFormatQuotedPropertyList, "{ k = \"v\" }"},
        {BaseFormatXMLPropertyList, "<dict> <key>k</key>  <string>v</string> </dict>"},
        {BaseFormatXMLPropertyList | BaseFormatCompact, "<dict><key>k</key><string>v</string></dict>"},
        {BaseFormatRaw, "{ k : v }"},
    };
    for (const auto& [formatWord, expected] : cases)
        EXPECT_EQ(textOf(one->toString(formatWord)), expected) << "format word " << formatWord;

    auto pair = adoptRef(new BaseDictionary());
    pair->setCStringForCStringKey("a b", "name");
    pair->setIntForCStringKey(1, "n", 1);
    // In sorted order "n" comes before "name": when one key is the beginning of another, the
    // shorter is first.
    EXPECT_EQ(textOf(pair->toString(0x301)), "{\"n\":1,\"name\":\"a b\"}");
    EXPECT_EQ(textOf(pair->toString(BaseFormatQuotedPropertyList | BaseFormatSortedKeys)),
              "{ n = 1, name = \"a b\" }");

    auto awkwardKeys = adoptRef(new BaseDictionary());
    awkwardKeys->setIntForCStringKey(1, "a key", 1);
    // A key that is not a plain word needs brackets and quotes in the quoted property list, while
    // the debug form writes it bare.
    EXPECT_EQ(textOf(awkwardKeys->toString(BaseFormatQuotedPropertyList)), "{ [\"a key\"] = 1 }");
    EXPECT_EQ(textOf(awkwardKeys->toString(BaseFormatDebug)), "DICTIONARY ( a key -> 1 )");

    auto empty = adoptRef(new BaseDictionary());
    // The space after the opening mark and the one before the closing mark are written even with
    // no items between them, hence two. The compact form has neither.
    EXPECT_EQ(textOf(empty->toString(BaseFormatJSON)), "{  }");
    EXPECT_EQ(textOf(empty->toString(BaseFormatXMLPropertyList | BaseFormatCompact)), "<dict></dict>");

    // Typed dictionaries and exceptions write like plain dictionaries.
    auto typed = adoptRef(new BaseTypedDictionary<BaseString>());
    typed->addEntriesFromDictionary(one);
    EXPECT_EQ(textOf(typed->toString(BaseFormatJSON)), "{ \"k\" : \"v\" }");
    auto exception = adoptRef(new BaseException(one));
    EXPECT_EQ(textOf(exception->toString(BaseFormatXMLPropertyList | BaseFormatHeaderCount)),
              "<!-- 1 entries -->\n<dict> <key>k</key>  <string>v</string> </dict>");
    EXPECT_STREQ(exception->className(), "BaseDictionary");
}

TEST_F(BaseDictionaryTest, ItemOrderAndHeader)
{
    auto d = adoptRef(new BaseDictionary(0));
    const char* keys[] = {"kilo", "alpha", "echo", "zulu", "bravo", "mike", "delta", "x", "charlie", "ab", "a"};
    for (const char* key : keys)
        d->setCStringForCStringKey(key, key);

    // Without sorting: bucket order, the order of the iteration records.
    std::string bucketOrder = "{";
    // The expected text is built from the iterator, so the test pins no particular hash values; it
    // requires only that writing and walking agree. The size test leaves out the comma while the
    // text is still the single opening brace.
    for (BaseDictionary::ConstIterator it(d); it; it.next())
        bucketOrder += (bucketOrder.size() > 1 ? "," : "") + std::string("\"") + text(it.key()) + "\":\"" +
                       text(it.key()) + "\"";
    bucketOrder += "}";
    EXPECT_EQ(textOf(d->toString(BaseFormatJSON | BaseFormatCompact)), bucketOrder);

    // std::set orders strings by their bytes, the order sorted keys are meant to have, with "a"
    // before "ab" before "alpha".
    std::set<std::string> sortedKeys(std::begin(keys), std::end(keys));
    std::string sorted = "{";
    for (const std::string& key : sortedKeys)
        sorted += (sorted.size() > 1 ? "," : "") + ("\"" + key + "\":\"" + key + "\"");
    sorted += "}";
    EXPECT_EQ(textOf(d->toString(0x301)), sorted);
    ASSERT_NE(bucketOrder, sorted);  // the table shows the sort at work

    std::string withHeader = textOf(d->toString(BaseFormatJSON | BaseFormatSortedKeys | BaseFormatHeaderCount |
                                                   BaseFormatHeaderLock));
    // The 22 characters are 16 for the header line with its line break, 2 for the brace with its
    // own, and 4 for the indent, the quote and the first key's letter.
    EXPECT_EQ(withHeader.substr(0, 22), "// 11 entries M\n{\n  \"a");  // several lines: over 60 wide

    // A nested dictionary indents by two more spaces.
    auto outer = adoptRef(new BaseDictionary());
    outer->setObjectForCStringKey(d, "inner");
    std::string nested = textOf(outer->toString(BaseFormatQuotedPropertyList | BaseFormatSortedKeys));
    EXPECT_EQ(nested.substr(0, 33), "{\n  inner = {\n    a = \"a\",\n    ab");
    // The closing marks step back as the opening ones stepped in: entries of the inner dictionary
    // at four spaces, its brace at two, the outer brace at none.
    EXPECT_EQ(nested.substr(nested.size() - 23), "    zulu = \"zulu\"\n  }\n}");
}

TEST_F(BaseDictionaryTest, TextLeavesOnlyTheResultInTheCallersPool)
{
    auto d = adoptRef(new BaseDictionary());
    for (int i = 0; i < 50; ++i)
        d->setObjectForKey(new (0) BaseNumber(i), BaseString::stringWithFormat("key%d", i));
    // Read after the fill, which puts objects into the pool itself. Writing 50 sorted items needs
    // temporaries, and a count raised by just one shows that none of them is left for the caller's
    // pool to carry.
    uint32_t before = pool.count();
    BaseString* text = d->toString(BaseFormatJSON | BaseFormatSortedKeys);
    EXPECT_EQ(pool.count(), before + 1);
    EXPECT_EQ(textOf(text).substr(0, 15), "{\n  \"key0\" : 0,");
}

// ---- outside readers ------------------------------------------------------------------

// Values of every kind, strings with every character a writer must take care of.
BaseRef<BaseDictionary> documentOfEveryKind(bool withJSONOnlyValues)
{
    auto d = adoptRef(new BaseDictionary());
    d->setCStringForCStringKey("Pelindor \"VFR\" \\ path/x & <tag> 'q'", "name");
    d->setCStringForCStringKey("Z\xc3\xbcrich", "utf8");
    d->setCStringForCStringKey("line one\nline two\r\nend\ttab", "lines");
    d->setObjectForCStringKey(new (0) BaseNumber(42), "int");
    d->setObjectForCStringKey(new (0) BaseNumber(-5), "negative");
    // 1099511627776, beyond 32 bits, so a writer that passes integers through int would be caught.
    d->setObjectForCStringKey(new (0) BaseNumber(1ll << 40), "big");
    d->setObjectForCStringKey(new (0) BaseNumber(2.5), "double");
    d->setObjectForCStringKey(new (0) BaseNumber(0.1), "tenth");
    d->setObjectForCStringKey(new (0) BaseNumber(1e300), "huge");
    d->setObjectForCStringKey(new (0) BaseNumber(-1.0 / 3.0), "third");
    // Standard JSON has no infinity, but Python's json module reads the word Infinity, so the
    // value can make the round trip.
    d->setObjectForCStringKey(new (0) BaseNumber(std::numeric_limits<double>::infinity()), "infinity");
    d->setObjectForCStringKey(new (0) BaseNumber(true), "yes");
    d->setObjectForCStringKey(new (0) BaseNumber(false), "no");
    // Left out of the common expectation because the formats differ: JSON writes the bare seconds,
    // the XML property list a date, here 2013-01-17T00:00:33Z.
    d->setObjectForCStringKey(new (0) BaseDate(1358380833.0), "date");

    auto* list = new (0) BaseArray();
    list->addObject(new (0) BaseNumber(1));
    list->addObject(baseString("two"));
    auto* inner = new (0) BaseArray();
    inner->addObject(new (0) BaseNumber(3));
    inner->addObject(baseString("multi\nline\nvalue inside nested arrays"));
    list->addObject(inner);
    list->addObject(new (0) BaseDictionary());
    d->setObjectForCStringKey(list, "list");
    d->setObjectForCStringKey(new (0) BaseArray(), "empty");
    // Ten strings of ten characters are too wide for one line, so the outside readers also see an
    // array broken over several lines.
    auto* longList = new (0) BaseArray();
    for (int i = 0; i < 10; ++i)
        longList->addObject(baseString("0123456789"));
    d->setObjectForCStringKey(longList, "long list");
    auto* nested = new (0) BaseDictionary();
    nested->setCStringForCStringKey("v", "key with space");
    nested->setCStringForCStringKey("x&y<z>", "a&b<c>\"q\"");
    d->setObjectForCStringKey(nested, "nested");

    if (withJSONOnlyValues) {
        // The literal is split because a hex escape takes all hex digits that follow: "\x01b"
        // would be the single character 0x1b and not 0x01 and a "b". XML 1.0 cannot hold such
        // control characters and property lists have no null, so both values are kept for JSON.
        d->setCStringForCStringKey("a\x01" "b\x0e" "c\x1f\b\f", "control");
        d->setObjectForCStringKey(BaseNull::null(), "nothing");
    }
    return d;
}

const char kCommonExpected[] = R"(
  "name": "Pelindor \"VFR\" \\ path/x & <tag> 'q'",
  "utf8": "Z\u00fcrich",
  "lines": "line one\nline two\r\nend\ttab",
  "int": 42, "negative": -5, "big": 1099511627776,
  "double": 2.5, "tenth": 0.1, "huge": 1e300, "third": -0.333333333333333, "infinity": Infinity,
  "yes": true, "no": false,
  "list": [1, "two", [3, "multi\nline\nvalue inside nested arrays"], {}],
  "empty": [],
  "long list": ["0123456789", "0123456789", "0123456789", "0123456789", "0123456789",
                "0123456789", "0123456789", "0123456789", "0123456789", "0123456789"],
  "nested": {"key with space": "v", "a&b<c>\"q\"": "x&y<z>"})";

TEST_F(BaseDictionaryTest, JSONTextIsReadByPython)
{
    if (pythonInterpreter().empty())
        GTEST_SKIP() << "python3 is not installed: JSON texts are not checked by an outside reader";
    auto document = documentOfEveryKind(true);
    const std::string expected = std::string("{") + kCommonExpected +
                                 R"(, "date": 1358380833, "control": "a\u0001b\u000ec\u001f\b\f", "nothing": null})";
    std::vector<std::string> texts;
    for (uint32_t formatWord : {BaseFormatJSON, BaseFormatJSON | BaseFormatCompact, 0x301u,
                                BaseFormatJSON | BaseFormatSortedKeys})
        texts.push_back(textOf(document->toString(formatWord)));
    ToolRun run = readBackWithPython(texts, "json", expected);
    EXPECT_EQ(run.status, 0) << run.output << "\nfirst text:\n" << texts[0];

    // The check fails when the values differ (here the integer 42 against the double 42.0).
    std::string wrong = expected;
    // The nine characters replaced are the quoted name, the colon, the space and the number, so
    // nothing but this one value changes. The plain 42 and 42.0 are equal numbers, which shows
    // that the comparison looks at types as well.
    wrong.replace(wrong.find("\"int\": 42"), 9, "\"int\": 42.0");
    EXPECT_EQ(readBackWithPython({texts[0]}, "json", wrong).status, 1);
}

TEST_F(BaseDictionaryTest, XMLPropertyListIsReadByPlistlibAndXmllint)
{
    bool hasPython = !pythonInterpreter().empty();
    bool hasXmllint = toolIsInstalled("xmllint");
    // One of the two tools is enough to run the test: plistlib compares the values, xmllint checks
    // that the text is well-formed XML.
    if (!hasPython && !hasXmllint)
        GTEST_SKIP() << "neither python3 nor xmllint (libxml2-utils) is installed: XML property lists are not "
                        "checked by an outside reader";
    auto document = documentOfEveryKind(false);
    const std::string expected = std::string("{") + kCommonExpected + R"(, "date": "2013-01-17T00:00:33Z"})";
    std::vector<std::string> texts;
    for (uint32_t formatWord : {BaseFormatXMLPropertyList, BaseFormatXMLPropertyList | BaseFormatCompact,
                                BaseFormatXMLPropertyList | BaseFormatSortedKeys})
        texts.push_back(propertyListDocument(textOf(document->toString(formatWord))));
    if (hasPython) {
        ToolRun run = readBackWithPython(texts, "plist", expected);
        EXPECT_EQ(run.status, 0) << run.output << "\nfirst text:\n" << texts[0];
    }
    if (hasXmllint) {
        for (const std::string& text : texts) {
            // Lives until the end of this turn of the loop, so the file is there while xmllint
            // reads it.
            TemporaryTextFile file(text);
            ToolRun run = runTool("xmllint --noout '" + file.path() + "'");
            EXPECT_EQ(run.status, 0) << run.output << "\ntext:\n" << text;
        }
    }
}

}  // namespace
