/*
 * Maps string keys to objects with a chained hash table held in one block: an array of entries,
 * then an array of chain heads, one per bucket. Links are slot numbers, not pointers, so entries
 * can be copied to a larger block as they are. The entries fill the first count_ slots, and there
 * are as many slots as buckets, so a full array and the need to double coincide. Setters, removal
 * and iteration all rest on these rules. Keys and values are retained while stored; iterators lock
 * the dictionary for their lifetime, while single lookups and changes take no lock themselves.
 */
#include "qlx/core/BaseDictionary.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseObjectAllocator.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTextWriter.h"

// ---- construction -----------------------------------------------------------------

BaseDictionary::BaseDictionary() : BaseObject()
{
    initBuckets(8);
}

BaseDictionary::BaseDictionary(int lockFlag) : BaseObject()
{
    // Zero asks for a lock; any other value, such as the 1 passed by copy(), skips this step.
    if (lockFlag == 0)
        makeLockable();
    initBuckets(8);
}

BaseDictionary::BaseDictionary(int lockFlag, uint32_t bucketHint) : BaseObject()
{
    if (lockFlag == 0)
        makeLockable();
    initBuckets(bucketHint);
}

// Puts the table directly behind the object, in the same allocation. The caller must have
// allocated tableSize(bucketCount) extra bytes and rounded the count with bucketCountFor, as
// newWithBuckets does. The table pointer and bucket count are set before the heads are filled,
// because the heads are found through them.
BaseDictionary::BaseDictionary(TableInBlock, uint32_t bucketCount) : BaseObject()
{
    recordTail(tableSize(bucketCount));
    table_ = reinterpret_cast<Entry*>(this + 1);
    bucketCount_ = bucketCount;
    std::memset(heads(), 0xff, sizeof(uint32_t) * bucketCount);  // every head kNoEntry
}

BaseDictionary* BaseDictionary::newWithBuckets(uint32_t bucketHint)
{
    uint32_t bucketCount = bucketCountFor(bucketHint);
    // A table too large for the tail gets a block of its own through the ordinary constructor,
    // which rounds the hint to the same count again.
    if (tableSize(bucketCount) > kLargestTail)
        return new BaseDictionary(1, bucketHint);
    return new (Tail {tableSize(bucketCount)}) BaseDictionary(TableInBlock {}, bucketCount);
}

BaseDictionary::~BaseDictionary()
{
    // The entries are released while the table still exists, since the walk reads its links.
    releaseEntries(table_, bucketCount_);
    freeTable();
}

// Gives the smallest power of two that is at least the hint and at least 8: 9 gives 16, 100 gives
// 128. A power of two is required because buckets are chosen with hash & (count - 1). The upper
// limit ends the loop before a shift could turn the count into 0.
uint32_t BaseDictionary::bucketCountFor(uint32_t hint)
{
    uint32_t count = 8;
    while (count < hint && count < 0x80000000u)
        count <<= 1;
    return count;
}

void BaseDictionary::initBuckets(uint32_t hint)
{
    uint32_t count = bucketCountFor(hint);
    // The old block is given back with its size, so this has to run before bucketCount_ changes.
    freeTable();  // only ever called on an empty dictionary
    table_ = newTable(count, 0);
    bucketCount_ = count;
}

// Allocates a table with empty chains and copies the first count entries into it. The copies keep
// their old links, so the caller must relink them with moveChainsTo. No reference is taken:
// ownership passes from the old table to the new one. Slots past count stay uninitialised and must
// not be read.
BaseDictionary::Entry* BaseDictionary::newTable(uint32_t bucketCount, uint32_t count) const
{
    auto* table = static_cast<Entry*>(BaseObjectAllocator::resizeBlock(nullptr, 0, tableSize(bucketCount)));
    if (count)
        std::memcpy(static_cast<void*>(table), table_, sizeof(Entry) * count);
    std::memset(table + bucketCount, 0xff, sizeof(uint32_t) * bucketCount);  // every head kNoEntry
    return table;
}

void BaseDictionary::freeTable()
{
    dropTable(table_, bucketCount_);
    table_ = nullptr;
}

void BaseDictionary::dropTable(Entry* table, uint32_t bucketCount) const
{
    // A table behind the object belongs to the object's own allocation and goes away with it, so
    // it must not be given to the allocator by itself.
    if (!isTableInBlock(table))
        BaseObjectAllocator::resizeBlock(table, tableSize(bucketCount), 0);
}

BaseDictionary* BaseDictionary::initWithCStringPairs(const BaseCStringPair* pairs, uint32_t count)
{
    if (!pairs)
        return this;
    while (count > 0 && !pairs[count - 1].key)
        --count;  // trailing pairs with a null key are ignored
    // Sizing up front avoids repeated doubling, and is limited to an empty dictionary because
    // initBuckets discards the table without releasing entries.
    if (count_ == 0 && count > bucketCount_)
        initBuckets(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Null keys before the last real one are skipped too. A repeated key replaces the earlier
        // value, and a null value removes the key.
        if (pairs[i].key)
            setCStringForCStringKey(pairs[i].value, pairs[i].key);
    }
    return this;
}

BaseDictionary* BaseDictionary::initWithObjectsAndKeys(const BaseKeyObjectPair* pairs, uint32_t count)
{
    if (!pairs)
        return this;
    // The count is used as given, so pairs with a null key also add to the table's size, though
    // they store nothing.
    if (count_ == 0 && count > bucketCount_)
        initBuckets(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (pairs[i].key)
            setObjectForKey(pairs[i].value, pairs[i].key);
    }
    return this;
}

// ---- lookup -------------------------------------------------------------------------

namespace {
// Two keys of the same hash: what areEqual answers, with the text compared
// in line before the class, so that a lookup waits on no call while the
// stored key comes in.
bool sameKey(const BaseString* stored, const BaseString* key)
{
    // The lengths are compared first, so memcmp stays inside both texts. The class counts as well:
    // a key of another string class with the same text is a different key.
    return stored == key || (stored->length() == key->length() &&
                             std::memcmp(stored->bytes(), key->bytes(), key->length()) == 0 &&
                             typeid(*stored) == typeid(*key));
}
}  // namespace

BaseDictionary::Entry* BaseDictionary::findEntry(const BaseString* key, uint32_t hash) const
{
    // The hash must be the key's own. With 8 buckets, hash 42 leads to bucket 42 & 7 = 2.
    // Different hashes can share a chain, so the full hash is compared before the text.
    for (uint32_t slot = heads()[hash & (bucketCount_ - 1)]; slot != kNoEntry; slot = table_[slot].next) {
        Entry* entry = &table_[slot];
        if (entry->hash == hash && sameKey(entry->key, key))
            return entry;
    }
    return nullptr;
}

// Matches on text alone, whatever the class of the stored key, unlike findEntry. The hash must
// come from BaseString::hashBytes over the same bytes.
BaseDictionary::Entry* BaseDictionary::findCStringEntry(const char* key, uint32_t length, uint32_t hash) const
{
    for (uint32_t slot = heads()[hash & (bucketCount_ - 1)]; slot != kNoEntry; slot = table_[slot].next) {
        Entry* entry = &table_[slot];
        if (entry->hash == hash && entry->key->length() == length &&
            std::memcmp(entry->key->bytes(), key, length) == 0)
            return entry;
    }
    return nullptr;
}

void BaseDictionary::storeValue(BaseObject* value, BaseString* key, uint32_t hash)
{
    // The callee takes over a reference, so one is added here and the caller keeps its own.
    storeOwnedValue(retain(value), key, hash, false);
}

// Takes over one reference to the value, and one to the key if keyOwned is set. When the key is
// already present, the stored key object stays and the one passed in is released.
void BaseDictionary::storeOwnedValue(BaseObject* value, BaseString* key, uint32_t hash, bool keyOwned)
{
    if (Entry* entry = findEntry(key, hash)) {
        BaseObject* old = entry->value;
        entry->value = value;
        // The new value is in place before the old one goes, because releasing it may run a
        // destructor that uses the dictionary. The entry pointer is not used after this, as such a
        // destructor could move the table.
        release(old);
        if (keyOwned)
            release(key);
        return;
    }
    insertEntry(keyOwned ? key : retain(key), value, hash);
}

// Adds an entry at the front of its chain and takes over both references. The key must not be
// present yet, since duplicates are not looked for here.
void BaseDictionary::insertEntry(BaseString* key, BaseObject* value, uint32_t hash)
{
    uint32_t* head = &heads()[hash & (bucketCount_ - 1)];
    // With 8 buckets, the eighth entry still goes into slot 7; the ninth finds count_ equal to 8
    // and doubles the table to 16.
    if (count_ < bucketCount_) {
        table_[count_] = {key, value, *head, hash};
        *head = count_++;
        return;
    }
    // The count is about to exceed the bucket count: the entry joins its
    // chain in a table of twice the slots, then every chain moves to the
    // doubled buckets, as if the entry had been added before the rehash.
    uint32_t doubled = bucketCount_ * 2;
    Entry* table = newTable(doubled, count_);
    // This slot lies just past the end of the old table and exists in the new one alone. The old
    // head is still updated, because moveChainsTo starts from the old heads.
    table[count_] = {key, value, *head, hash};
    *head = count_++;
    moveChainsTo(table, doubled);
}

void BaseDictionary::rehash()
{
    uint32_t doubled = bucketCount_ * 2;
    // The entries keep their slot numbers; the chains are all that is rebuilt.
    moveChainsTo(newTable(doubled, count_), doubled);
}

// Relinks every entry into the new table's chains and makes that table current. The table must
// already hold the entries with their old links. Doubling splits a bucket in two: hash 42 moves
// from bucket 2 of 8 to bucket 10 of 16. Entries are pushed at the front, so those that stay
// together end up in reverse order, which changes the iteration order.
void BaseDictionary::moveChainsTo(Entry* table, uint32_t bucketCount)
{
    const uint32_t* oldHeads = heads();
    uint32_t* newHeads = reinterpret_cast<uint32_t*>(table + bucketCount);
    for (uint32_t b = 0; b < bucketCount_; ++b) {
        uint32_t slot = oldHeads[b];
        while (slot != kNoEntry) {
            Entry& entry = table[slot];
            // Read before the link is overwritten below, or the rest of the old chain would be
            // lost.
            uint32_t next = entry.next;
            uint32_t* head = &newHeads[entry.hash & (bucketCount - 1)];
            entry.next = *head;
            *head = slot;
            slot = next;
        }
    }
    // The old heads have been read to the end by now, and freeTable still needs the old bucket
    // count for the block's size, so both members change after it.
    freeTable();
    table_ = table;
    bucketCount_ = bucketCount;
}

// Finds the head or link that points at the slot, so that the caller can redirect it without a
// special case for the first entry. The slot must be in its chain: the loop has no test for the
// chain's end.
uint32_t* BaseDictionary::linkTo(uint32_t slot)
{
    uint32_t* link = &heads()[table_[slot].hash & (bucketCount_ - 1)];
    while (*link != slot)
        link = &table_[*link].next;
    return link;
}

void BaseDictionary::removeEntry(Entry* entry)
{
    // Saved first, because the slot may be overwritten by the last entry before the two references
    // are released.
    BaseString* key = entry->key;
    BaseObject* value = entry->value;
    uint32_t slot = static_cast<uint32_t>(entry - table_);
    *linkTo(slot) = entry->next;
    // The last entry fills the hole, so that the entries keep the first
    // slots; the chains, and so the order, stay as they are.
    uint32_t last = --count_;
    // Removing slot 1 of five entries moves slot 4 into slot 1. The link to the last entry is
    // looked up after the unlinking, so it is right even when the last entry followed the removed
    // one in the same chain.
    if (slot != last) {
        *linkTo(last) = slot;
        table_[slot] = table_[last];
    }
    // Released once the table is whole again: a value's destructor may use
    // the dictionary.
    release(key);
    release(value);
}

// Releases what the entries hold but leaves the table unchanged, with pointers that must not be
// used again. Callers therefore discard the table afterwards.
void BaseDictionary::releaseEntries(const Entry* table, uint32_t bucketCount)
{
    // Keys and values lie all over the heap, and each release reads its
    // object's count: a second cursor asks for the objects a few entries
    // ahead, so that their misses overlap instead of coming one by one.
    // Past the last entry the cursor stays at the end.
    uint32_t aheadBucket = 0;
    uint32_t ahead = kNoEntry;
    auto prefetchNext = [&] {
        ahead = advance(table, bucketCount, ahead, aheadBucket);
        if (ahead != kNoEntry) {
            // The 1 asks for the cache line for writing, since a release changes the object's
            // count.
            __builtin_prefetch(table[ahead].key, 1);
            __builtin_prefetch(table[ahead].value, 1);
        }
    };
    // Gives the second cursor a lead of eight entries; the single step in each round below keeps
    // that lead until the cursor reaches the end.
    for (int i = 0; i < 8; ++i)
        prefetchNext();
    uint32_t bucket = 0;
    // Stepping on reads the table alone and never a key or value, so it works after they have been
    // released.
    for (uint32_t slot = advance(table, bucketCount, kNoEntry, bucket); slot != kNoEntry;
         slot = advance(table, bucketCount, slot, bucket)) {
        prefetchNext();
        release(table[slot].key);
        release(table[slot].value);
    }
}

// ---- keyed operations -----------------------------------------------------------------

void BaseDictionary::setObjectForKey(BaseObject* value, BaseString* key)
{
    if (!key)
        return;
    // Storing null means removing. Since every setter does this, no stored value is null, so a
    // null lookup result means that the key is absent, and hash() can call each value unchecked.
    if (!value) {
        removeObjectForKey(key);
        return;
    }
    storeValue(value, key, key->hash());
}

void BaseDictionary::setOwnedObjectForKey(BaseObject* value, BaseString* key)
{
    // The value's reference is the caller's gift, but the key stays the caller's, so a reference
    // is added for the callee to take over.
    setOwnedObjectForOwnedKey(value, retain(key));
}

// Uses up both references on every path. With a null key the value is released at once; with a
// null value the key is released after the removal, which still has to read it.
void BaseDictionary::setOwnedObjectForOwnedKey(BaseObject* value, BaseString* key)
{
    if (!key) {
        release(value);
        return;
    }
    if (!value) {
        removeObjectForKey(key);
        release(key);
        return;
    }
    storeOwnedValue(value, key, key->hash(), true);
}

void BaseDictionary::setObjectForCStringKey(BaseObject* value, const char* key)
{
    if (!key)
        return;
    if (!value) {
        removeObjectForCStringKey(key);
        return;
    }
    uint32_t length = static_cast<uint32_t>(std::strlen(key));
    uint32_t hash = BaseString::hashBytes(key, static_cast<int>(length));
    // Looking up the raw text first means that replacing a value creates no key object.
    if (Entry* entry = findCStringEntry(key, length, hash)) {
        BaseObject* old = entry->value;
        // Retained before the old value is released, so that storing the same object again cannot
        // destroy it when the dictionary holds its last reference.
        entry->value = retain(value);
        release(old);
        return;
    }
    auto* newKey = new BaseString(key, static_cast<int>(length));
    // The dictionary takes its own reference to the new key; the release that follows gives up the
    // one from its creation.
    storeValue(value, newKey, hash);
    release(newKey);
}

// The result is borrowed, not retained: a caller that needs it after the entry is replaced or
// removed must retain it first.
BaseObject* BaseDictionary::objectForKey(const BaseString* key) const
{
    if (!key)
        return nullptr;
    Entry* entry = findEntry(key, key->hash());
    return entry ? entry->value : nullptr;
}

BaseObject* BaseDictionary::objectForCStringKey(const char* key) const
{
    if (!key)
        return nullptr;
    uint32_t length = static_cast<uint32_t>(std::strlen(key));
    Entry* entry = findCStringEntry(key, length, BaseString::hashBytes(key, static_cast<int>(length)));
    return entry ? entry->value : nullptr;
}

void BaseDictionary::removeObjectForKey(const BaseString* key)
{
    if (!key)
        return;
    if (Entry* entry = findEntry(key, key->hash()))
        removeEntry(entry);
}

void BaseDictionary::removeObjectForCStringKey(const char* key)
{
    if (!key)
        return;
    uint32_t length = static_cast<uint32_t>(std::strlen(key));
    uint32_t hash = BaseString::hashBytes(key, static_cast<int>(length));
    if (Entry* entry = findCStringEntry(key, length, hash))
        removeEntry(entry);
}

void BaseDictionary::removeAllObjects()
{
    // The dictionary is empty before the first release: a value's
    // destructor may use it.
    Entry* table = table_;
    // The bucket count is kept, so refilling to the same size needs no growth. The new table is a
    // separate block even if the old one lay behind the object.
    table_ = newTable(bucketCount_, 0);
    count_ = 0;
    releaseEntries(table, bucketCount_);
    dropTable(table, bucketCount_);
}

BaseTypedArray<BaseString>* BaseDictionary::allKeys() const
{
    // Held from the reading of count_ to the end of the walk. The iterator locks again inside it,
    // so the lock has to allow nesting on one thread.
    BaseCollectionLocker locker(this);
    auto* keys = new (0) BaseTypedArray<BaseString>(1, count_);
    for (ConstIterator it(this); it; it.next())
        keys->addObject(it.key());
    return keys;
}

BaseArray* BaseDictionary::allValues() const
{
    BaseCollectionLocker locker(this);
    auto* values = new (0) BaseArray(1, count_);
    // Walks in the same order as allKeys(), so without a change in between, the value at an index
    // belongs to the key at that index.
    for (ConstIterator it(this); it; it.next())
        values->addObject(it.object());
    return values;
}

void BaseDictionary::addEntriesFromDictionary(const BaseDictionary* other)
{
    // Adding a dictionary to itself would change nothing, so it returns before walking a table
    // that it also writes to.
    if (!other || other == this)
        return;
    // Keys present in both take the other dictionary's value. The iterator locks the other
    // dictionary, not the receiver.
    for (ConstIterator it(other); it; it.next())
        setObjectForKey(it.object(), it.key());
}

namespace {
BaseString* newIntText(int value)
{
    char buffer[16];
    // The longest 32-bit value, -2147483648, takes 11 characters. to_chars writes no closing zero,
    // so the length comes from the returned pointer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return new BaseString(buffer, static_cast<int>(result.ptr - buffer));
}

BaseString* newDoubleText(double value)
{
    // "%f" as printf prints it in the "C" locale.
    char buffer[400];
    // Six decimals, so 0.1 gives "0.100000". The largest double needs 309 digits before the point;
    // with sign, point and decimals that is 317 characters, which fits the buffer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return new BaseString(buffer, static_cast<int>(result.ptr - buffer));
}
}  // namespace

void BaseDictionary::setIntForKey(int value, BaseString* key, int asNumber)
{
    // Exactly 1 stores a number object; any other value stores the decimal text.
    BaseObject* object = asNumber == 1 ? static_cast<BaseObject*>(new BaseNumber(value)) : newIntText(value);
    setObjectForKey(object, key);
    // The dictionary has retained the object by now, so this drops the reference from its
    // creation. With a null key nothing was stored, and this frees the object.
    release(object);
}

void BaseDictionary::setIntForCStringKey(int value, const char* key, int asNumber)
{
    BaseObject* object = asNumber == 1 ? static_cast<BaseObject*>(new BaseNumber(value)) : newIntText(value);
    setObjectForCStringKey(object, key);
    release(object);
}

void BaseDictionary::setDoubleForKey(double value, BaseString* key, int asNumber)
{
    BaseObject* object = asNumber == 1 ? static_cast<BaseObject*>(new BaseNumber(value)) : newDoubleText(value);
    setObjectForKey(object, key);
    release(object);
}

void BaseDictionary::setDoubleForCStringKey(double value, const char* key, int asNumber)
{
    BaseObject* object = asNumber == 1 ? static_cast<BaseObject*>(new BaseNumber(value)) : newDoubleText(value);
    setObjectForCStringKey(object, key);
    release(object);
}

void BaseDictionary::setCStringForCStringKey(const char* value, const char* key)
{
    if (!value) {
        removeObjectForCStringKey(key);
        return;
    }
    auto* string = new BaseString(value);
    setObjectForCStringKey(string, key);
    release(string);
}

BaseString* BaseDictionary::stringForKey(const BaseString* key, BaseString* defaultValue) const
{
    // A missing key reaches the conversion as a null object, together with the default.
    return stringFromObject(objectForKey(key), defaultValue);
}

BaseString* BaseDictionary::stringForCStringKey(const char* key, BaseString* defaultValue) const
{
    return stringFromObject(objectForCStringKey(key), defaultValue);
}

int BaseDictionary::intForKey(const BaseString* key, int defaultValue) const
{
    return intFromObject(objectForKey(key), defaultValue);
}

int BaseDictionary::intForCStringKey(const char* key, int defaultValue) const
{
    return intFromObject(objectForCStringKey(key), defaultValue);
}

long long BaseDictionary::longLongForKey(const BaseString* key, long long defaultValue) const
{
    return longLongFromObject(objectForKey(key), defaultValue);
}

long long BaseDictionary::longLongForCStringKey(const char* key, long long defaultValue) const
{
    return longLongFromObject(objectForCStringKey(key), defaultValue);
}

double BaseDictionary::doubleForKey(const BaseString* key, double defaultValue) const
{
    return doubleFromObject(objectForKey(key), defaultValue);
}

double BaseDictionary::doubleForCStringKey(const char* key, double defaultValue) const
{
    return doubleFromObject(objectForCStringKey(key), defaultValue);
}

// ---- virtual operations ------------------------------------------------------------------

bool BaseDictionary::isEqual(const BaseObject* other) const
{
    // The cast is unchecked, so other must be a non-null BaseDictionary.
    const BaseDictionary* dictionary = static_cast<const BaseDictionary*>(other);
    if (dictionary->count_ != count_)
        return false;
    // Keys are unique within a dictionary, so with equal counts it is enough to look up the
    // receiver's keys in the other one. Slot and bucket order play no part.
    for (uint32_t slot = 0; slot < count_; ++slot) {
        if (!areEqual(table_[slot].value, dictionary->objectForKey(table_[slot].key)))
            return false;
    }
    return true;
}

uint32_t BaseDictionary::hash() const
{
    BaseCollectionLocker locker(this);
    std::vector<const Entry*> entries;
    // The pointers lead into the table and hold good only while no entry is added or removed.
    entries.reserve(count_);
    for (uint32_t slot = 0; slot < count_; ++slot)
        entries.push_back(&table_[slot]);
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->key->compare(b->key) < 0; });
    uint32_t h = 0;
    // XOR gives the same result in any order, so the order of insertion does not show in the hash.
    // An empty dictionary gives 0, and a pair whose key and value hash alike adds nothing.
    for (const Entry* entry : entries)
        h ^= entry->key->hash() ^ entry->value->hash();
    return h;
}

const char* BaseDictionary::className() const
{
    return "BaseDictionary";
}

// Depth 0 copies each value and leaves out those whose copy is null, as with BaseDate. Depth 1
// shares the values. Any other depth adds nothing. The key objects are shared in both cases.
void BaseDictionary::copyEntriesInto(BaseDictionary* target, int depth) const
{
    if (depth != 0 && depth != 1)
        return;
    for (ConstIterator it(this); it; it.next()) {
        if (depth == 0) {
            BaseObject* copy = it.object()->copy(0);
            if (copy) {
                target->setObjectForKey(copy, it.key());
                // The target holds its own reference, so the one from copy() is given up.
                release(copy);
            }
        } else {
            target->setObjectForKey(it.object(), it.key());
        }
    }
}

BaseDictionary* BaseDictionary::copy(int depth) const
{
    // Sized for all entries, so filling it causes no growth. The caller owns the result, which is
    // empty for a depth other than 0 or 1.
    auto* result = new BaseDictionary(1, count_);
    copyEntriesInto(result, depth);
    return result;
}

BaseString* BaseDictionary::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void BaseDictionary::appendDescription(BaseTextWriter& writer) const
{
    struct Marks {
        std::string_view open;
        std::string_view close;
        std::string_view separator;
        std::string_view keySeparator;
    };
    // By format; 5 to 7 are not formats and write as debug.
    static constexpr Marks debug = {"DICTIONARY (", ")", ",", "->"};
    static constexpr Marks marks[8] = {
        debug, {"{", "}", ",", ":"}, {"{", "}", ",", "="}, {"<dict>", "</dict>", "", ""},
        {"{", "}", ",", ":"}, debug, debug, debug,
    };
    const Marks& m = marks[writer.format()];
    bool compact = writer.formatWord() & BaseFormatCompact;
    writer.appendHeader(this, static_cast<int>(count_), this);
    BaseCollectionLocker locker(this);
    // The table, and the keys and values it points at, lie wherever they
    // were made: the table's lines are fetched together, then the first
    // entries' keys and values while the first entries are written.
    const char* tableBytes = reinterpret_cast<const char*>(table_);
    // Covers at most 1024 bytes in steps of 64, that is 16 requests, so a large table does not
    // flood the cache.
    for (size_t offset = 0; offset < std::min<size_t>(tableSize(bucketCount_), 1024); offset += 64)
        __builtin_prefetch(tableBytes + offset);
    __builtin_prefetch(heads());
    for (uint32_t slot = 0; slot < count_ && slot < 16; ++slot) {
        __builtin_prefetch(table_[slot].key);
        __builtin_prefetch(table_[slot].value);
    }
    writer.beginItems(m.open, m.separator, writer.formatWord() & BaseFormatSortedKeys);
    // In bucket order, as the iteration records walk.
    const uint32_t* bucketHeads = heads();
    for (uint32_t bucket = 0; bucket < bucketCount_; ++bucket) {
        for (uint32_t slot = bucketHeads[bucket]; slot != kNoEntry; slot = table_[slot].next) {
            const Entry& entry = table_[slot];
            writer.beginItem();
            entry.key->appendKeyDescription(writer);
            // With the debug marks, a key and value are joined by " -> ", or by "->" in compact
            // form.
            if (!compact)
                writer.append(' ');
            writer.append(m.keySeparator);
            if (!compact)
                writer.append(' ');
            writer.appendObject(entry.value);
            writer.endItem();
        }
    }
    writer.endItems(m.close);
}

int BaseDictionary::setValueForKey(BaseObject* value, BaseString* key)
{
    if (!key)
        return -1;
    // Has to be read before the change, because the result tells what the call did: 1 added, 4
    // replaced, 2 removed, 8 nothing there to remove, and -1 for a null key.
    bool held = objectForKey(key) != nullptr;
    if (value) {
        setObjectForKey(value, key);
        return held ? 4 : 1;
    }
    removeObjectForKey(key);
    return held ? 2 : 8;
}

BaseObject* BaseDictionary::valueForKey(BaseString* key)
{
    return objectForKey(key);
}

// ---- iteration ----------------------------------------------------------------------------

BaseDictionary* BaseDictionary::emptyDictionary()
{
    // Created on first use; lives for the whole process.
    static BaseDictionary* const empty = new BaseDictionary(1);
    // C++ runs the initialiser of a local static once, even if several threads arrive together.
    return empty;
}

void BaseDictionary::initEmptyDictionary()
{
    // Calling this early moves the creation away from the first use.
    emptyDictionary();
}

// Steps through a table bucket by bucket, following each chain. A walk starts with kNoEntry and
// bucket 0, and the caller passes the same bucket variable each time. If bucket 2 holds slots 5
// and 1 and bucket 6 holds slot 3, the result is 5, 1, 3, then kNoEntry. It takes a table, not a
// dictionary, so releaseEntries can walk one that is already detached.
uint32_t BaseDictionary::advance(const Entry* table, uint32_t bucketCount, uint32_t slot, uint32_t& bucket)
{
    if (slot != kNoEntry) {
        if (table[slot].next != kNoEntry)
            return table[slot].next;
        ++bucket;
    }
    const uint32_t* heads = reinterpret_cast<const uint32_t*>(table + bucketCount);
    for (; bucket < bucketCount; ++bucket) {
        if (heads[bucket] != kNoEntry)
            return heads[bucket];
    }
    return kNoEntry;
}

// A null dictionary is replaced by the shared empty one, so the loop ends at once and the other
// methods need no null check. The dictionary is not retained and must outlive the iterator.
BaseDictionary::ConstIterator::ConstIterator(const BaseDictionary* dictionary)
    : dictionary_(dictionary ? dictionary : emptyDictionary()), slot_(kNoEntry), bucket_(0)
{
    dictionary_->lock();
    // Looked up after locking, so that the first entry comes from a table no other lock holder is
    // changing.
    slot_ = advance(dictionary_->table_, dictionary_->bucketCount_, kNoEntry, bucket_);
}

BaseDictionary::ConstIterator::~ConstIterator()
{
    dictionary_->unlock();
}

// Reads the dictionary's current table at every step. Adding or removing entries during a walk can
// relink chains or move the last entry to another slot, so entries may be skipped or seen twice.
// At the end it does nothing.
void BaseDictionary::ConstIterator::next()
{
    if (slot_ != kNoEntry)
        slot_ = advance(dictionary_->table_, dictionary_->bucketCount_, slot_, bucket_);
}

BaseDictionary::ConstIterator::Position& BaseDictionary::ConstIterator::Position::operator++()
{
    // Takes no lock. Once past the last entry, the bucket equals the bucket count, so a further
    // step gives kNoEntry again.
    slot = advance(dictionary->table_, dictionary->bucketCount_, slot, bucket);
    return *this;
}
