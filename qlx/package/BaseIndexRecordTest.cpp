/*
 * Checks that records compare, hash and sort by their key alone, and that copies and descriptions
 * carry all three values. The records come from one helper and belong to the autorelease pool that
 * each test opens first. Missing keys run through the same comparisons as real ones, because null
 * is a legal key.
 */
#include "qlx/package/BaseIndexRecord.h"

#include <gtest/gtest.h>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {

BaseIndexRecord* record(const char* key, int64_t offset, int64_t size)
{
    // Pool-owned, so callers never release it; a null text gives a record without key.
    return new (0) BaseIndexRecord(key ? BaseString::stringWithCString(key) : nullptr, offset, size);
}

TEST(BaseIndexRecordTest, RecordsCompareAndHashByTheirKey)
{
    BaseAutoreleasePool pool;
    EXPECT_TRUE(BaseObject::areEqual(record("a/1.png", 1, 2), record("a/1.png", 3, 4)));
    EXPECT_FALSE(BaseObject::areEqual(record("a/1.png", 1, 2), record("a/2.png", 1, 2)));
    EXPECT_TRUE(BaseObject::areEqual(record(nullptr, 1, 2), record(nullptr, 5, 6)));
    EXPECT_EQ(record("a/1.png", 1, 2)->hash(), BaseString::stringWithCString("a/1.png")->hash());
    EXPECT_EQ(record(nullptr, 1, 2)->hash(), 0u);

    auto* records = new (0) BaseArray();
    // Added out of order on purpose. Keys sort as text and not as numbers, so "a/10" comes before
    // "a/2" ('1' < '2'), and the record without key comes first.
    for (const char* key : {"b", "a/2", static_cast<const char*>(nullptr), "a/10"})
        records->addObject(record(key, 0, 0));
    records->sort();
    std::string order;
    for (BaseObject* item : BaseArray::ConstIterator(records)) {
        BaseString* key = static_cast<BaseIndexRecord*>(item)->key();
        order += key ? std::string(key->view()) + " " : "- ";
    }
    EXPECT_EQ(order, "- a/10 a/2 b ");
}

TEST(BaseIndexRecordTest, DifferentKeysAreNotEqualWhateverTheirHashesOrPrefixes)
{
    BaseAutoreleasePool pool;
    // Two 40-byte paths that share their hash.
    const char* tileA = "packages/charts/region/tile_00028447.png";
    const char* tileB = "packages/charts/region/tile_00142175.png";
    // If the two hashes differed, the first case below would no longer show that equality looks at
    // the keys themselves, so the test stops here.
    ASSERT_EQ(BaseString::hashBytes(tileA), BaseString::hashBytes(tileB));
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {tileA, tileB, false},
        // Equal over the 40 bytes the index stores, different after them.
        {"packages/charts/region/tile_00028447.png.part1", "packages/charts/region/tile_00028447.png.part2", false},
        {tileA, nullptr, false},
        {nullptr, tileA, false},
        {tileA, tileA, true},
    };
    for (const Case& c : cases) {
        BaseIndexRecord* a = record(c.a, 1, 2);
        BaseIndexRecord* b = record(c.b, 1, 2);
        // Asked in both directions, since the missing key may be on either side.
        EXPECT_EQ(BaseObject::areEqual(a, b), c.equal) << (c.a ? c.a : "-") << " / " << (c.b ? c.b : "-");
        EXPECT_EQ(BaseObject::areEqual(b, a), c.equal) << (c.a ? c.a : "-") << " / " << (c.b ? c.b : "-");
    }
    // An array tells the two records apart.
    auto* records = new (0) BaseArray();
    records->addObject(record(tileA, 1, 2));
    EXPECT_FALSE(records->containsObject(record(tileB, 1, 2)));
    EXPECT_TRUE(records->containsObject(record(tileA, 7, 8)));
}

TEST(BaseIndexRecordTest, CopyAndDescription)
{
    BaseAutoreleasePool pool;
    // 4294967296 is 2^32 and would become 0 in 32 bits; the negative size shows that the sign
    // survives.
    BaseIndexRecord* original = record("tiles/7/12.png", 4294967296LL, -3);
    // The copy belongs to the caller and not to the pool, so the reference is adopted.
    BaseRef<BaseIndexRecord> copy = adoptRef(original->copy(0));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), original);
    // The same pointer, not just equal text: a copy shares its key.
    EXPECT_EQ(copy->key(), original->key());
    EXPECT_EQ(copy->offset(), 4294967296LL);
    EXPECT_EQ(copy->size(), -3);
    for (uint32_t word : {BaseFormatDebug, BaseFormatJSON, BaseFormatXMLPropertyList})
        EXPECT_EQ(std::string(original->toString(word)->view()),
                  "<record><key>tiles/7/12.png</key><offset>4294967296</offset><size>-3</size></record>");
}

}  // namespace
