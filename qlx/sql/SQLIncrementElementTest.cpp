#include "qlx/sql/SQLIncrementElement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLCArrayIncrementer.h"
#include "qlx/sql/SQLFormatElement.h"
#include "qlx/sql/SQLTestSupport.h"

namespace {


BaseObject* number(long long value)
{
    return new (0) BaseNumber(value);
}

// The trees of one format over a slot vector, and a run of one statement
// through them: every parameter bound, then every row read.
class FormatTrees {
public:
    FormatTrees(const char* format, std::vector<BaseObject*>& slots)
    {
        parseSQLFormat(format, slots.data(), static_cast<uint32_t>(slots.size()), input, output);
    }
    ~FormatTrees()
    {
        BaseObject::release(input);
        BaseObject::release(output);
    }
    FormatTrees(const FormatTrees&) = delete;
    FormatTrees& operator=(const FormatTrees&) = delete;

    // Binds every parameter of the statement; false when the walk fails or
    // leaves some unbound.
    bool bind(sqlite3_stmt* statement)
    {
        int index = 1;
        int remaining = sqlite3_bind_parameter_count(statement);
        return remaining == 0 || (input && input->bindParameters(statement, index, remaining) && remaining == 0);
    }

    bool run(sqlite3* database, const char* sql)
    {
        SQLStatement statement = sqltest::prepare(database, sql);
        if (!statement || !bind(statement.get()))
            return false;
        SQLIncrementElement::setCurrentStatement(statement.get());
        int step;
        while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
            int column = 0;
            int remaining = sqlite3_column_count(statement.get());
            if (!output || !output->readColumns(statement.get(), column, remaining) || remaining > 0)
                return false;
        }
        return step == SQLITE_DONE;
    }

    void reset()
    {
        input->reset();
        if (output)
            output->reset();
    }

    SQLCArrayIncrementer* input = nullptr;
    SQLCArrayIncrementer* output = nullptr;
};

// The values of a statement's parameters, as SQLite holds them ("NULL" for
// NULL), read back through "SELECT ?1, ?2, ...".
std::vector<std::string> boundTexts(sqlite3_stmt* statement)
{
    std::vector<std::string> texts;
    if (sqlite3_step(statement) != SQLITE_ROW)
        return texts;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        texts.push_back(bytes ? bytes : "NULL");
    }
    return texts;
}

// A row of objects as the texts of their raw format.
std::vector<std::string> rawTexts(const BaseArray* array)
{
    std::vector<std::string> texts;
    for (BaseArray::ConstIterator it(array); it; it.next())
        texts.push_back(textOf(it.object()->toString(BaseFormatRaw)));
    return texts;
}

std::map<std::string, std::string> rawTexts(const BaseDictionary* dictionary)
{
    std::map<std::string, std::string> texts;
    for (BaseDictionary::ConstIterator it(dictionary); it; it.next())
        texts[textOf(it.key())] = textOf(it.object()->toString(BaseFormatRaw));
    return texts;
}

class SQLIncrementElementTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sqltest::run(database_.get(),
                                 "CREATE TABLE files(filepath TEXT, md5 TEXT, modifdate REAL, size INTEGER);"
                                 "CREATE TABLE filelist(filepath TEXT, syncid INTEGER);"
                                 "INSERT INTO files VALUES('b.txt', 'bb', 200.5, 2), ('a.txt', 'aa', 100, 1),"
                                 "  ('c.txt', NULL, 300, 3);"
                                 "INSERT INTO filelist VALUES('a.txt', 42), ('b.txt', 42), ('c.txt', 7);"));
    }

    sqlite3* database() const { return database_.get(); }

    static constexpr const char* kWorkedQuery =
        "SELECT filepath,md5,modifdate,size FROM files NATURAL INNER JOIN filelist WHERE syncid=? "
        "ORDER BY filepath";

private:
    SQLDatabaseHandle database_ = sqltest::openDatabase();
};

TEST_F(SQLIncrementElementTest, FormatsBuildTopLevelGroupsOfInputsAndOutputs)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    const struct {
        const char* format;
        int inputs;   // -1: no tree
        int outputs;  // -1: no tree
    } rows[] = {
        {nullptr, -1, -1},
        {"", 0, -1},
        {"TDLT", 4, -1},
        {"TDL:L", 3, 1},
        {":FT", 0, 2},
        {"TI TT ff FFFF IT II T", 15, -1},
        {"L:[[TTDL]*]", 1, 1},
        {"(TA*)", 1, -1},
        {"x?-=_", 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format ? row.format : "null");
        std::vector<BaseObject*> slots(16);
        FormatTrees trees(row.format, slots);
        EXPECT_EQ(trees.input ? static_cast<int>(trees.input->children()->count()) : -1, row.inputs);
        EXPECT_EQ(trees.output ? static_cast<int>(trees.output->children()->count()) : -1, row.outputs);
    }

    // Lower case accepts NULL; "*" marks the group being built.
    std::vector<BaseObject*> slots(2);
    FormatTrees trees("tT:[[TTdL]*]", slots);
    EXPECT_TRUE(static_cast<SQLFormatElement*>(trees.input->children()->objectAtIndex(0))->acceptsNull());
    EXPECT_FALSE(static_cast<SQLFormatElement*>(trees.input->children()->objectAtIndex(1))->acceptsNull());
    auto* outer = static_cast<SQLIncrementElement*>(trees.output->children()->objectAtIndex(0));
    auto* inner = static_cast<SQLIncrementElement*>(outer->children()->objectAtIndex(0));
    EXPECT_TRUE(outer->repeats());
    EXPECT_FALSE(inner->repeats());
    EXPECT_EQ(inner->children()->count(), 4u);
    EXPECT_TRUE(static_cast<SQLFormatElement*>(inner->children()->objectAtIndex(2))->acceptsNull());
    EXPECT_EQ(inner->parent(), outer);
}

TEST_F(SQLIncrementElementTest, InputsBindInOrderAndNullOnlyWithLowerCase)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    auto* list = new (0) BaseArray();
    list->addObject(baseString("x"));
    list->addObject(number(5));
    const struct {
        const char* format;
        std::vector<BaseObject*> slots;
        const char* sql;
        std::vector<std::string> bound;  // empty: binding fails
    } rows[] = {
        {"TDLT",
         {baseString("a"), new (0) BaseDate(86400.0), number(1LL << 40), baseString("d")},
         "SELECT ?, ?, ?, ?",
         {"a", "86400.0", "1099511627776", "d"}},
        {"t", {BaseNull::null()}, "SELECT ?", {"NULL"}},
        {"T", {BaseNull::null()}, "SELECT ?", {}},
        {"a", {BaseNull::null()}, "SELECT ?", {"NULL"}},
        {"A", {BaseNull::null()}, "SELECT ?", {}},
        {"[TL]", {list}, "SELECT ?, ?", {"x", "5"}},
        // A missing item, a value of another class, a container of another class.
        {"[TLL]", {list}, "SELECT ?, ?, ?", {}},
        {"[LT]", {list}, "SELECT ?, ?", {}},
        {"{T/x}", {list}, "SELECT ?", {}},
        // The inputs run out at the terminator.
        {"TT", {baseString("a")}, "SELECT ?, ?", {}},
        // A repeating group reuses its last element for the next slots.
        {"TL*", {baseString("a"), number(1), number(2)}, "SELECT ?, ?, ?", {"a", "1", "2"}},
        {"T I TT",
         {baseString("a"), number(1), baseString("b"), baseString("c")},
         "SELECT ?, ?, ?, ?",
         {"a", "1", "b", "c"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        std::vector<BaseObject*> slots = row.slots;
        FormatTrees trees(row.format, slots);
        SQLStatement statement = sqltest::prepare(database(), row.sql);
        const bool bound = trees.bind(statement.get());
        EXPECT_EQ(bound, !row.bound.empty());
        if (bound) {
            EXPECT_EQ(boundTexts(statement.get()), row.bound);
        }
    }
}

TEST_F(SQLIncrementElementTest, RowsFillTheCallersArrayOneArrayPerRow)
{
    BaseAutoreleasePool callerPool;
    BaseArray* rows = new (0) BaseArray();
    {
        BaseAutoreleasePool queryPool;
        std::vector<BaseObject*> slots {number(42), rows};
        FormatTrees trees("L:[[TTdL]*]", slots);
        ASSERT_TRUE(trees.run(database(), kWorkedQuery));
    }
    ASSERT_EQ(rows->count(), 2u);
    auto* first = static_cast<BaseArray*>(rows->objectAtIndex(0));
    ASSERT_EQ(first->count(), 4u);
    EXPECT_STREQ(first->objectAtIndex(0)->className(), "BaseString");
    EXPECT_STREQ(first->objectAtIndex(2)->className(), "BaseDate");
    EXPECT_STREQ(first->objectAtIndex(3)->className(), "BaseNumber");
    EXPECT_EQ(rawTexts(first), (std::vector<std::string> {"a.txt", "aa", "100", "1"}));
    EXPECT_EQ(static_cast<BaseDate*>(static_cast<BaseArray*>(rows->objectAtIndex(1))->objectAtIndex(2))->seconds(),
              200.5);

    BaseAutoreleasePool queryPool;
    // No row: true, the array stays empty.
    BaseArray* none = new (0) BaseArray();
    std::vector<BaseObject*> noRowSlots {number(1), none};
    FormatTrees noRow("L:[[TTDL]*]", noRowSlots);
    EXPECT_TRUE(noRow.run(database(), kWorkedQuery));
    EXPECT_EQ(none->count(), 0u);

    // A nested output finds no container in an empty slot: the first row fails.
    std::vector<BaseObject*> emptySlots {number(42), nullptr};
    FormatTrees nested("L:[[TTDL]*]", emptySlots);
    EXPECT_FALSE(nested.run(database(), kWorkedQuery));
    EXPECT_EQ(emptySlots[1], nullptr);
}

TEST_F(SQLIncrementElementTest, AutoElementsReadEachColumnByItsStorageClass)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    BaseArray* rows = new (0) BaseArray();
    std::vector<BaseObject*> slots {rows};
    FormatTrees trees(":[[a*]*]", slots);
    ASSERT_TRUE(trees.run(database(), "SELECT filepath, md5, modifdate, size, x'01' FROM files ORDER BY size"));
    ASSERT_EQ(rows->count(), 3u);
    auto* last = static_cast<BaseArray*>(rows->objectAtIndex(2));
    ASSERT_EQ(last->count(), 5u);
    EXPECT_STREQ(last->objectAtIndex(0)->className(), "BaseString");
    EXPECT_EQ(last->objectAtIndex(1), BaseNull::null());
    EXPECT_EQ(static_cast<BaseNumber*>(last->objectAtIndex(2))->kind(), BaseNumber::kindDouble);
    EXPECT_EQ(static_cast<BaseNumber*>(last->objectAtIndex(3))->kind(), BaseNumber::kindInteger);
    EXPECT_STREQ(last->objectAtIndex(4)->className(), "BaseBuffer");
}

TEST_F(SQLIncrementElementTest, DictionaryGroupsUseTheirKeysOrTheColumnNames)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    const struct {
        const char* format;
        std::map<std::string, std::string> firstRow;
    } rows[] = {
        {":[{I/id T/name}*]", {{"id", "1"}, {"name", "a.txt"}}},
        {":[{IT}*]", {{"size", "1"}, {"filepath", "a.txt"}}},
        // Spaces around the key; an underscore ends it; any first character.
        {":[{I /id T/ name_x}*]", {{"id", "1"}, {"name", "a.txt"}}},
        {":[{I/1st T}*]", {{"1st", "1"}, {"filepath", "a.txt"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        BaseArray* result = new (0) BaseArray();
        std::vector<BaseObject*> slots {result};
        FormatTrees trees(row.format, slots);
        ASSERT_TRUE(trees.run(database(), "SELECT size, filepath FROM files ORDER BY size"));
        ASSERT_EQ(result->count(), 3u);
        EXPECT_EQ(rawTexts(static_cast<BaseDictionary*>(result->objectAtIndex(0))), row.firstRow);
        EXPECT_EQ(static_cast<BaseDictionary*>(result->objectAtIndex(2))->count(), 2u);
    }

    // Binding needs a key for every element.
    auto* values = new (0) BaseDictionary();
    values->setObjectForCStringKey(number(7), "syncid");
    std::vector<BaseObject*> slots {values};
    SQLStatement statement = sqltest::prepare(database(), "SELECT ?");
    FormatTrees keyed("{L/syncid}", slots);
    ASSERT_TRUE(keyed.bind(statement.get()));
    EXPECT_EQ(boundTexts(statement.get()), (std::vector<std::string> {"7"}));
    sqlite3_reset(statement.get());
    FormatTrees unkeyed("{L}", slots);
    EXPECT_FALSE(unkeyed.bind(statement.get()));
    FormatTrees missing("{L/other}", slots);
    EXPECT_FALSE(missing.bind(statement.get()));
}

TEST_F(SQLIncrementElementTest, PairedDictionariesAlternateKeysAndValues)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    auto* settings = new (0) BaseDictionary();
    settings->setObjectForCStringKey(number(3), "alpha");
    settings->setObjectForCStringKey(baseString("x"), "beta");
    std::vector<BaseObject*> slots {settings};
    FormatTrees pairs("(TA*)", slots);
    SQLStatement statement = sqltest::prepare(database(), "SELECT ?, ?, ?, ?");
    ASSERT_TRUE(pairs.bind(statement.get()));
    std::vector<std::string> bound = boundTexts(statement.get());
    ASSERT_EQ(bound.size(), 4u);
    std::map<std::string, std::string> gathered {{bound[0], bound[1]}, {bound[2], bound[3]}};
    EXPECT_EQ(gathered, (std::map<std::string, std::string> {{"alpha", "3"}, {"beta", "x"}}));

    // A third pair is past the entries.
    SQLStatement tooMany = sqltest::prepare(database(), "SELECT ?, ?, ?, ?, ?");
    pairs.reset();
    EXPECT_FALSE(pairs.bind(tooMany.get()));

    // Reading: a two-column result into one dictionary, created in the slot.
    std::vector<BaseObject*> outputSlots {nullptr};
    FormatTrees gather(":(TA*)", outputSlots);
    ASSERT_TRUE(gather.run(database(), "SELECT filepath, size FROM files"));
    ASSERT_STREQ(outputSlots[0]->className(), "BaseDictionary");
    EXPECT_EQ(rawTexts(static_cast<BaseDictionary*>(outputSlots[0])),
              (std::map<std::string, std::string> {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}}));
    // A key must be a text.
    std::vector<BaseObject*> numberKeySlots {nullptr};
    FormatTrees numberKeys(":(AA*)", numberKeySlots);
    EXPECT_FALSE(numberKeys.run(database(), "SELECT size, filepath FROM files"));
}

TEST_F(SQLIncrementElementTest, FlatOutputsTakeOneRowAndNeedTheirSlots)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    // The second row finds the group finished; the first row's values stay.
    std::vector<BaseObject*> slots {nullptr, nullptr};
    FormatTrees flat(":FT", slots);
    EXPECT_FALSE(flat.run(database(), "SELECT size, filepath FROM files ORDER BY size"));
    ASSERT_NE(slots[1], nullptr);
    EXPECT_EQ(textOf(static_cast<BaseString*>(slots[1])), "a.txt");

    // More top-level outputs than slots fail on the terminator.
    std::vector<BaseObject*> one {nullptr};
    FormatTrees tooMany(":TT", one);
    EXPECT_FALSE(tooMany.run(database(), "SELECT 'a', 'b'"));
    // NULL needs a lower-case letter.
    std::vector<BaseObject*> nullSlot {nullptr};
    FormatTrees upper(":T", nullSlot);
    EXPECT_FALSE(upper.run(database(), "SELECT NULL"));
    FormatTrees lower(":t", nullSlot);
    EXPECT_TRUE(lower.run(database(), "SELECT NULL"));
    EXPECT_EQ(nullSlot[0], BaseNull::null());
}

TEST_F(SQLIncrementElementTest, ResetStartsTheTreesOverForTheNextRun)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    // A repeated statement binds the next inner array each time.
    auto* rows = new (0) BaseArray();
    for (const char* name : {"p", "q"}) {
        auto* row = new (0) BaseArray();
        row->addObject(baseString(name));
        row->addObject(number(name[0]));
        rows->addObject(row);
    }
    std::vector<BaseObject*> slots {rows, nullptr};
    FormatTrees trees("[[TL]*]:L", slots);
    auto bindNext = [&] {
        SQLStatement statement = sqltest::prepare(database(), "SELECT ?, ?");
        return trees.bind(statement.get()) ? boundTexts(statement.get()) : std::vector<std::string>();
    };
    EXPECT_EQ(bindNext(), (std::vector<std::string> {"p", "112"}));
    EXPECT_EQ(bindNext(), (std::vector<std::string> {"q", "113"}));
    EXPECT_EQ(bindNext(), std::vector<std::string>());
    ASSERT_TRUE(trees.run(database(), "SELECT 5"));
    EXPECT_FALSE(trees.run(database(), "SELECT 6"));  // the output slot is filled

    trees.reset();
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(slots[0], rows);
    EXPECT_EQ(bindNext(), (std::vector<std::string> {"p", "112"}));
    EXPECT_TRUE(trees.run(database(), "SELECT 6"));
    EXPECT_EQ(static_cast<BaseNumber*>(slots[1])->longLongValue(), 6);
}

// A cached statement runs again with new arguments in its slots: each kind of
// bracketed group forgets its container on reset and takes the new one.
TEST_F(SQLIncrementElementTest, ResetGroupsTakeTheirContainerAnewFromTheSlot)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;
    auto array = [](const char* item) {
        auto* container = new (0) BaseArray();
        container->addObject(baseString(item));
        return static_cast<BaseObject*>(container);
    };
    auto dictionary = [](const char* key, const char* item) {
        auto* container = new (0) BaseDictionary();
        container->setObjectForCStringKey(baseString(item), key);
        return static_cast<BaseObject*>(container);
    };
    struct Case {
        const char* format;
        const char* sql;
        BaseObject* first;
        BaseObject* second;
        std::vector<std::string> secondBound;
    };
    const Case cases[] = {
        {"[T]", "SELECT ?", array("a"), array("b"), {"b"}},
        {"{T/k}", "SELECT ?", dictionary("k", "a"), dictionary("k", "b"), {"b"}},
        {"(TT)", "SELECT ?, ?", dictionary("k", "a"), dictionary("m", "b"), {"m", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<BaseObject*> slots {c.first};
        FormatTrees trees(c.format, slots);
        SQLStatement first = sqltest::prepare(database(), c.sql);
        ASSERT_TRUE(trees.bind(first.get())) << c.format;
        trees.reset();
        slots[0] = c.second;
        SQLStatement second = sqltest::prepare(database(), c.sql);
        ASSERT_TRUE(trees.bind(second.get())) << c.format;
        EXPECT_EQ(boundTexts(second.get()), c.secondBound) << c.format;
    }
}

TEST_F(SQLIncrementElementTest, ARepeatingGroupThatCanTakeNothingMoreEndsTheWalk)
{
    BaseAutoreleasePool callerPool;
    BaseAutoreleasePool queryPool;  // values read go to the pool under it
    auto* pair = new (0) BaseArray();
    pair->addObject(baseString("a"));
    pair->addObject(baseString("b"));
    std::vector<BaseObject*> slots {pair, pair};
    FormatTrees trees("[TT]*", slots);
    SQLStatement statement = sqltest::prepare(database(), "SELECT ?, ?, ?, ?");
    int index = 1;
    int remaining = 4;
    EXPECT_TRUE(trees.input->bindParameters(statement.get(), index, remaining));
    EXPECT_EQ(remaining, 2);
    EXPECT_EQ(index, 3);
}

}  // namespace
