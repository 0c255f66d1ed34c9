// BaseDictionary, a hash table from string keys to retained
// objects, with typed getters that take defaults and a twin of every keyed
// operation that takes a zero-terminated string key (hashed with
// BaseString::hashBytes and compared byte-wise, without building a string).
//
// Keys are retained, never copied, and must not change while stored. Values
// are never null: storing null removes the key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseTypedArray.h"

class BaseString;

// {zero-terminated key, zero-terminated value} for initWithCStringPairs.
struct BaseCStringPair {
    const char* key;
    const char* value;
};

// {key, value} for initWithObjectsAndKeys.
struct BaseKeyObjectPair {
    BaseString* key;
    BaseObject* value;
};

class BaseDictionary : public BaseObject, public BaseLockableCollection {
public:
    // An entry lives in a slot of the dictionary's table; slots move when the
    // table doubles, so an entry's address holds only until the next insert.
    struct Entry {
        BaseString* key;
        BaseObject* value;
        // The slot of the next entry of the same bucket, kNoEntry at the end.
        uint32_t next;
        // The key's hash, kept beside it: a chain walk and a rehash read no
        // key but the one that matches.
        uint32_t hash;
    };
    static constexpr uint32_t kNoEntry = 0xffffffffu;

    // Empty without a lock (8 buckets).
    BaseDictionary();
    // With a flag: 0 makes the lock, 1 none.
    explicit BaseDictionary(int lockFlag);
    // With a flag and a bucket-count hint.
    BaseDictionary(int lockFlag, uint32_t bucketHint);
    ~BaseDictionary() override;
    // A new dictionary without a lock, owned by the caller, with buckets as
    // for the hint and its first table in the dictionary's own block: one
    // allocation instead of two, for readers that know the count. It grows
    // like any other.
    static BaseDictionary* newWithBuckets(uint32_t bucketHint);

    // Fill a fresh dictionary. Values become new BaseStrings; pairs with a
    // null key are ignored; buckets are sized for the count.
    BaseDictionary* initWithCStringPairs(const BaseCStringPair* pairs, uint32_t count);
    // Every key non-null (null keys are skipped).
    BaseDictionary* initWithObjectsAndKeys(const BaseKeyObjectPair* pairs, uint32_t count);

    uint32_t count() const { return count_; }
    uint32_t bucketCount() const { return bucketCount_; }

    // ---- keyed operations and their zero-terminated string twins -------------
    // Stores and retains the value; an existing entry keeps its key and has its
    // value replaced; a new entry retains the key (the twin makes a new key).
    // A null value removes the key.
    void setObjectForKey(BaseObject* value, BaseString* key);
    void setObjectForCStringKey(BaseObject* value, const char* key);
    // For readers that build a value whole: setObjectForKey taking over the
    // caller's reference to the value instead of retaining it (the key is
    // retained as usual). With a null key the value is released.
    void setOwnedObjectForKey(BaseObject* value, BaseString* key);
    // The same taking over a reference to the key too (given back when the
    // key was there already). With a null value the key is removed and the
    // reference given back.
    void setOwnedObjectForOwnedKey(BaseObject* value, BaseString* key);
    // The value or null; no retain.
    BaseObject* objectForKey(const BaseString* key) const;
    BaseObject* objectForCStringKey(const char* key) const;
    // Null-safe forms.
    static BaseObject* objectForKey(const BaseDictionary* dictionary, const BaseString* key)
    {
        return dictionary ? dictionary->objectForKey(key) : nullptr;
    }
    static BaseObject* objectForCStringKey(const BaseDictionary* dictionary, const char* key)
    {
        return dictionary ? dictionary->objectForCStringKey(key) : nullptr;
    }
    // Releases key and value; nothing when absent.
    void removeObjectForKey(const BaseString* key);
    void removeObjectForCStringKey(const char* key);
    void removeAllObjects();
    // New pool-owned arrays in bucket order, taken under the lock.
    BaseTypedArray<BaseString>* allKeys() const;
    BaseArray* allValues() const;
    // Stores every entry of the other (under its lock); nothing for itself.
    void addEntriesFromDictionary(const BaseDictionary* other);

    // A BaseNumber when asNumber is 1, else the text "%i" / "%f" (the "C"
    // locale's text whatever the process locale).
    void setIntForKey(int value, BaseString* key, int asNumber);
    void setIntForCStringKey(int value, const char* key, int asNumber);
    void setDoubleForKey(double value, BaseString* key, int asNumber);
    void setDoubleForCStringKey(double value, const char* key, int asNumber);
    // Stores a new BaseString.
    void setCStringForCStringKey(const char* value, const char* key);

    // Typed getters through the loose conversions of BaseObject; a missing key
    // gives the default.
    BaseString* stringForKey(const BaseString* key, BaseString* defaultValue) const;
    BaseString* stringForCStringKey(const char* key, BaseString* defaultValue) const;
    int intForKey(const BaseString* key, int defaultValue) const;
    int intForCStringKey(const char* key, int defaultValue) const;
    long long longLongForKey(const BaseString* key, long long defaultValue) const;
    long long longLongForCStringKey(const char* key, long long defaultValue) const;
    double doubleForKey(const BaseString* key, double defaultValue) const;
    double doubleForCStringKey(const char* key, double defaultValue) const;
    // Null-safe forms: a null dictionary gives the default.
    static BaseString* stringForKey(const BaseDictionary* d, const BaseString* key, BaseString* defaultValue)
    {
        return d ? d->stringForKey(key, defaultValue) : defaultValue;
    }
    static BaseString* stringForCStringKey(const BaseDictionary* d, const char* key, BaseString* defaultValue)
    {
        return d ? d->stringForCStringKey(key, defaultValue) : defaultValue;
    }
    static int intForKey(const BaseDictionary* d, const BaseString* key, int defaultValue)
    {
        return d ? d->intForKey(key, defaultValue) : defaultValue;
    }
    static int intForCStringKey(const BaseDictionary* d, const char* key, int defaultValue)
    {
        return d ? d->intForCStringKey(key, defaultValue) : defaultValue;
    }
    static long long longLongForKey(const BaseDictionary* d, const BaseString* key, long long defaultValue)
    {
        return d ? d->longLongForKey(key, defaultValue) : defaultValue;
    }
    static long long longLongForCStringKey(const BaseDictionary* d, const char* key, long long defaultValue)
    {
        return d ? d->longLongForCStringKey(key, defaultValue) : defaultValue;
    }
    static double doubleForKey(const BaseDictionary* d, const BaseString* key, double defaultValue)
    {
        return d ? d->doubleForKey(key, defaultValue) : defaultValue;
    }
    static double doubleForCStringKey(const BaseDictionary* d, const char* key, double defaultValue)
    {
        return d ? d->doubleForCStringKey(key, defaultValue) : defaultValue;
    }

    // ---- virtual operations ------------------------------------------------------
    // Same count, and every value equal (areEqual) to the other's under its key.
    bool isEqual(const BaseObject* other) const override;
    // Keys sorted with their compare; XOR of each key's and value's hash.
    uint32_t hash() const override;
    const char* className() const override;
    // Depth 0: the values' depth-0 copies (entries whose value cannot be
    // copied are left out); depth 1: shared values; other: empty. No lock.
    BaseDictionary* copy(int depth) const override;
    // In bucket order (byte order of the items with the sorted-keys bit), each
    // item the key's text, the key separator and the value's text in the same
    // format word ("%S %s %S", compact "%S%s%S"), joined with the format's
    // marks: debug "DICTIONARY (" ")" "," "->", JSON "{" "}" "," ":", quoted
    // property list "{" "}" "," "=", XML property list "<dict>" "</dict>" with
    // no separators, raw "{" "}" "," ":".
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;
    // With a value: 4 when the key held one, else 1. Without: removal, 2 when
    // the key held a value, else 8.
    int setValueForKey(BaseObject* value, BaseString* key) override;
    BaseObject* valueForKey(BaseString* key) override;

    // ---- buckets ---------------------------------------------------------------------
    // The smallest power of two that is at least 8 and not below the hint.
    static uint32_t bucketCountFor(uint32_t hint);
    void initBuckets(uint32_t hint);
    // Doubles the bucket count and moves every entry, bucket by bucket from
    // the head of each chain, to the head of its new bucket.
    void rehash();

    // ---- iteration -------------------------------------------------------------------
    // The shared empty dictionary over which iteration of a null one runs.
    static BaseDictionary* emptyDictionary();
    static void initEmptyDictionary();

    // Iteration records: they hold the dictionary's lock from construction to
    // destruction and walk the entries in bucket order (buckets by index, each
    // chain from its head).
    //   for (BaseDictionary::ConstIterator it(d); it; it.next()) use(it.key(), it.object());
    //   for (const BaseDictionary::Entry& e : BaseDictionary::Iterator(d)) use(e.key, e.value);
    // A walk must not insert or remove entries of the dictionary it walks.
    class ConstIterator {
    public:
        explicit ConstIterator(const BaseDictionary* dictionary);
        ~ConstIterator();
        ConstIterator(const ConstIterator&) = delete;
        ConstIterator& operator=(const ConstIterator&) = delete;

        explicit operator bool() const { return slot_ != kNoEntry; }
        bool hasEntry() const { return slot_ != kNoEntry; }
        BaseString* key() const { return entry().key; }
        BaseObject* object() const { return entry().value; }
        BaseObject* value() const { return entry().value; }
        const Entry& operator*() const { return entry(); }
        // To the next entry of the chain, else the first entry of the next
        // non-empty bucket.
        void next();
        ConstIterator& operator++()
        {
            next();
            return *this;
        }

        // Positions are slots, not addresses, so that a walk never reads a
        // table that an insert has replaced.
        struct Position {
            const BaseDictionary* dictionary;
            uint32_t slot;
            uint32_t bucket;
            const Entry& operator*() const { return dictionary->table_[slot]; }
            Position& operator++();
            bool operator!=(const Position& other) const { return slot != other.slot; }
            bool operator==(const Position& other) const { return slot == other.slot; }
        };
        Position begin() const { return {dictionary_, slot_, bucket_}; }
        Position end() const { return {dictionary_, kNoEntry, 0}; }

    protected:
        const Entry& entry() const { return dictionary_->table_[slot_]; }

        const BaseDictionary* dictionary_;
        uint32_t slot_;
        uint32_t bucket_;
    };

    class Iterator : public ConstIterator {
    public:
        explicit Iterator(BaseDictionary* dictionary) : ConstIterator(dictionary) {}
    };

protected:
    // Fills an empty dictionary, under this one's lock.
    void copyEntriesInto(BaseDictionary* target, int depth) const;

private:
    Entry* findEntry(const BaseString* key, uint32_t hash) const;
    Entry* findCStringEntry(const char* key, uint32_t length, uint32_t hash) const;
    // Stores under an existing entry or a new one; the key is retained when new.
    void storeValue(BaseObject* value, BaseString* key, uint32_t hash);
    // The same with the caller's reference to the value taken over, and to
    // the key too when `keyOwned`.
    void storeOwnedValue(BaseObject* value, BaseString* key, uint32_t hash, bool keyOwned);
    // Adds an entry for a key that is not there, at the head of its bucket.
    void insertEntry(BaseString* key, BaseObject* value, uint32_t hash);
    void removeEntry(Entry* entry);
    // The slot that links to `slot`: a bucket head or an entry's next.
    uint32_t* linkTo(uint32_t slot);
    // The slot after `slot` (kNoEntry: the first) of a table in bucket
    // order, `bucket` being the bucket of `slot`; kNoEntry at the end.
    static uint32_t advance(const Entry* table, uint32_t bucketCount, uint32_t slot, uint32_t& bucket);

    // The table is one block: bucket-count entry slots, then the bucket heads
    // (slots, kNoEntry for an empty bucket). The count never exceeds the
    // bucket count, and the entries fill slots [0, count).
    uint32_t* heads() const { return reinterpret_cast<uint32_t*>(table_ + bucketCount_); }
    static std::size_t tableSize(uint32_t bucketCount) { return (sizeof(Entry) + sizeof(uint32_t)) * bucketCount; }
    // A table of `bucketCount` slots, with the first `count` copied from this
    // one's and every bucket empty.
    Entry* newTable(uint32_t bucketCount, uint32_t count) const;
    struct TableInBlock {};
    // Only through newWithBuckets, which allocates the table after the
    // object.
    BaseDictionary(TableInBlock, uint32_t bucketCount);
    bool isTableInBlock(const Entry* table) const
    {
        return hasTail() && table == reinterpret_cast<const Entry*>(this + 1);
    }
    // Gives back a table of `bucketCount` buckets, unless it lies in the
    // dictionary's own block.
    void dropTable(Entry* table, uint32_t bucketCount) const;
    // Moves every entry of the current chains, bucket by bucket from the head
    // of each chain, to the head of its bucket in `table` (which holds the
    // entries' slots), and makes `table` the current one.
    void moveChainsTo(Entry* table, uint32_t bucketCount);
    void freeTable();
    // Releases every key and value of a table bucket by bucket.
    static void releaseEntries(const Entry* table, uint32_t bucketCount);

    Entry* table_ = nullptr;
    uint32_t count_ = 0;
    uint32_t bucketCount_ = 0;
};
