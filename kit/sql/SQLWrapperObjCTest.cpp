/*
 * Exercises the platform's SQLite wrapper on real database files, and reads back what it stored,
 * what it refused and what it logged. Small helpers turn result rows into ordered maps, bind lists
 * of texts and capture the platform log, so most checks compare plain values or search a log text.
 * The base fixture owns a temporary folder in which a file is opened by name, often through two
 * wrappers at once, to see what another connection sees. Two derived fixtures add encrypted files
 * and the base library's own wrapper, which must open, key and fail on the same files in the same
 * way.
 */
#include "kit/sql/SQLWrapperObjC.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLConnection.h"
#include "qlx/sql/SQLTestSupport.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"

namespace {

using sqltest::runTool;
using sqltest::ToolResult;
using sqltest::toolInstalled;
using sqltest::toolKey;

using Row = std::map<std::string, std::string>;
using Rows = std::vector<Row>;

const std::string kKey(64, 'a');
// Differs from kKey in its last character alone, so a refusal shows that the key counts to its end
// and not just by its length or beginning.
const std::string kOtherKey = std::string(63, 'a') + "b";

// Each dictionary becomes a map sorted by column name, so comparing rows does not depend on the
// order in which the dictionary lists its keys. A NULL column has no entry and therefore no key in
// the map either. The cast is to a reference: an element that is not a dictionary throws instead
// of being skipped.
Rows rowsOf(const NSArray& array)
{
    Rows rows;
    for (std::size_t i = 0; i < array.count(); ++i) {
        const auto& dictionary = dynamic_cast<const NSDictionary&>(*array.objectAtIndex(i));
        Ref<NSArray> keys = dictionary.allKeys();
        Row row;
        for (std::size_t k = 0; k < keys->count(); ++k) {
            Ref<NSObject> key = keys->objectAtIndex(k);
            row[key->description()] = dictionary.objectForKey(key.get())->description();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows of a query, or nothing when it fails.
std::optional<Rows> select(SQLWrapperObjC& database, std::string_view query, const NSArray* parameters = nullptr)
{
    Ref<NSMutableArray> storage = NSMutableArray::arrayWithCapacity(0);
    // A failure gives nullopt even if some rows had already been stored, so callers can tell a
    // failed query from one that succeeds with no rows, which gives an empty Rows.
    if (!database.executeQuery(nsString(query).get(), storage.get(), parameters))
        return std::nullopt;
    return rowsOf(*storage);
}

// The nil storage makes the wrapper drop the rows. With `parameters` left out the text may hold
// several statements, which the tests use to create and fill a table in one call. The temporary
// string lives until the full expression ends, so the raw pointer stays valid throughout the
// query.
bool run(SQLWrapperObjC& database, std::string_view query, const NSArray* parameters = nullptr)
{
    return database.executeQuery(nsString(query).get(), nullptr, parameters);
}

// The platform log's lines of the action, one message per line.
std::string logged(const std::function<void()>& action)
{
    // The capture has to exist before the action starts and is read before it goes out of scope.
    // An ASSERT inside the action leaves just the lambda, so the text logged up to then is still
    // returned.
    CapturingDiagnostics diagnostics;
    action();
    return diagnostics.text(Diagnostics::Level::info, Diagnostics::kPlatformLogArea);
}

// An empty list gives an empty array, not nil, and the wrapper treats the two differently: an
// empty array means one prepared statement without placeholders, nil means plain query text, or
// for readRows nothing to run.
Ref<NSMutableArray> texts(std::initializer_list<const char*> items)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(items.size());
    for (const char* item : items)
        array->addObject(nsString(item));
    return array;
}

// A file that cannot be opened gives an empty string. A search for text that must be absent would
// then succeed for the wrong reason, so the content has to be known to exist first.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A clock on which every reading is `step` seconds after the previous one, so
// every query seems to take that long.
class SteppingClock : public PlatformClock {
public:
    // Registers itself as the current clock for as long as it lives; the destructor takes it out
    // again, so that no later query reads a destroyed object. Tests limit its life with a block or
    // let it end with the test body.
    explicit SteppingClock(double step) : step_(step) { PlatformClock::setCurrent(this); }
    ~SteppingClock() override { PlatformClock::setCurrent(nullptr); }

    // The step is added before the value is returned: with a step of 0.3 the readings are 0.3,
    // 0.6, 0.9, and a query timed by one reading before and one after seems to take 0.3 seconds.
    double monotonicSeconds() override { return now_ += step_; }
    // Reading the wall time does not advance the clock, so it cannot lengthen a measured duration.
    double wallSeconds() override { return now_; }
    // Returns at once: the time of this clock moves by being read, not by waiting.
    void waitUntil(std::condition_variable&, std::unique_lock<std::mutex>&, double) override {}

private:
    const double step_;
    double now_ = 0;
};

// The test framework builds a new fixture object for each test, and with it a new folder member,
// so tests need not care about files that others created. Files are named relative to the folder
// through path().
class SQLWrapperObjCTest : public testing::Test {
protected:
    std::string path(const char* name) const { return folder_.file(name); }

    // The key is a pointer so that having no key is distinct from a key of whatever content. The
    // default flags open read-write and create the file. The result is nil when the wrapper's
    // check query fails, which the tests take as a refused open.
    Ref<SQLWrapperObjC> open(const char* name, int flags = 1, const std::string* key = nullptr) const
    {
        return SQLWrapperObjC::createSQLWrapperAtPath(nsString(path(name)), flags, key ? nsString(*key) : nullptr);
    }

    TemporaryFolder folder_ {"SQLWrapperObjCTest"};
};

TEST_F(SQLWrapperObjCTest, OpensReadWriteCreatingTheFileAndReadOnlyForReading)
{
    Ref<SQLWrapperObjC> editable = open("places.db", 1);
    ASSERT_TRUE(editable);
    EXPECT_TRUE(std::filesystem::exists(path("places.db")));
    EXPECT_EQ(editable->dbPath()->description(), path("places.db"));
    ASSERT_TRUE(run(*editable, "CREATE TABLE place(id INTEGER PRIMARY KEY, name TEXT); "
                               "INSERT INTO place(id, name) VALUES (41, 'Bern');"));
    // The id column is an INTEGER PRIMARY KEY and thereby SQLite's rowid, so the last inserted id
    // is the 41 written explicitly, not a count of rows.
    EXPECT_EQ(editable->getLastInsertedID(), 41);

    // Opened while the editable wrapper is still open, so this second connection sees what the
    // first has committed.
    Ref<SQLWrapperObjC> readOnly = open("places.db", 0);
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(select(*readOnly, "SELECT name FROM place;"), (Rows{{{"name", "Bern"}}}));
    // Opening read-only succeeds and the refusal comes when the INSERT runs, so it is reported as
    // a failed query and not as a failed open. The count read afterwards through the other wrapper
    // confirms that nothing was stored.
    std::string log = logged([&] { EXPECT_FALSE(run(*readOnly, "INSERT INTO place(name) VALUES ('Sion');")); });
    EXPECT_NE(log.find("Unable to perform query, attempt to write a readonly database, query INSERT"),
              std::string::npos)
        << log;
    EXPECT_EQ(select(*editable, "SELECT count(*) AS n FROM place;"), (Rows{{{"n", "1"}}}));

    // Closing leaves the wrapper object usable: queries fail and the last id is -1, but the path
    // is kept, so openDBRW finds the same file and its row again.
    editable->closeDB();
    EXPECT_FALSE(run(*editable, "SELECT 1;"));
    EXPECT_EQ(editable->getLastInsertedID(), -1);
    editable->openDBRW();
    EXPECT_EQ(select(*editable, "SELECT name FROM place;"), (Rows{{{"name", "Bern"}}}));
}

TEST_F(SQLWrapperObjCTest, MissingOrCorruptFilesFailCleanly)
{
    const std::string missing = path("missing.db");
    std::string log = logged([&] { EXPECT_FALSE(open("missing.db", 0)); });
    EXPECT_NE(log.find("Unable to open db at path " + missing), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(missing));
    // SQLite creates a missing file but no missing folders, so even a read-write open fails here.
    EXPECT_FALSE(SQLWrapperObjC::createSQLWrapperAtPath(nsString(folder_.file("no/such/folder.db")), 1, nullptr));

    // The plain factory hands out the closed wrapper; everything on it fails.
    Ref<SQLWrapperObjC> closed;
    logged([&] { closed = SQLWrapperObjC::createSQLWrapperForDabaseAtPath(nsString(missing)); });
    ASSERT_TRUE(closed);
    Ref<NSMutableArray> storage = NSMutableArray::arrayWithCapacity(0);
    EXPECT_FALSE(closed->executeQuery(nsString("SELECT 1;").get(), storage.get()));
    EXPECT_EQ(storage->count(), 0u);
    EXPECT_EQ(closed->getLastInsertedID(), -1);
    EXPECT_FALSE(closed->getInfoForTable(nsString("place").get()));
    EXPECT_EQ(closed->maxIDFromTable(nsString("place").get()), SQLWrapperObjC::kNoMaxID);

    const std::string corrupt = path("corrupt.db");
    // SQLite does not look at a file's content while opening it. The open therefore succeeds on
    // these 8192 bytes and the wrapper's check query is the first to fail, which is why the log
    // speaks of a query and not of the open.
    const std::string garbage(8192, 'x');
    std::ofstream(corrupt, std::ios::binary) << garbage;
    for (int flags : {0, 1}) {
        log = logged([&] {
            EXPECT_FALSE(open("corrupt.db", flags)) << flags;
            EXPECT_FALSE(open("corrupt.db", flags, &kKey)) << flags;
        });
        EXPECT_NE(log.find("Unable to perform query, file is encrypted or is not a database"), std::string::npos)
            << log;
    }
    // The loop also opened the file read-write, with and without a key. A refused open must leave
    // a file that is not a database exactly as it was.
    EXPECT_EQ(fileBytes(corrupt), garbage);
}

TEST_F(SQLWrapperObjCTest, RowsAreDictionariesOfTextsWithoutNullColumns)
{
    Ref<SQLWrapperObjC> database = open("rows.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE t(id INTEGER, lat REAL, name TEXT, note TEXT);"
                               "INSERT INTO t VALUES (1, 47.5, 'O''Hara', NULL);"
                               "INSERT INTO t VALUES (2, NULL, 'Zürich', 'x');"));
    // In each row the NULL column is missing altogether: the first has no note, the second no lat.
    // Numbers arrive as text, so 47.5 is compared as a string.
    EXPECT_EQ(select(*database, "SELECT * FROM t ORDER BY id;"),
              (Rows{{{"id", "1"}, {"lat", "47.5"}, {"name", "O'Hara"}},
                    {{"id", "2"}, {"name", "Zürich"}, {"note", "x"}}}));

    // Without storage the statement still runs and answers.
    EXPECT_TRUE(run(*database, "DELETE FROM t WHERE id = 2;"));
    EXPECT_EQ(select(*database, "SELECT count(*) AS n FROM t;"), (Rows{{{"n", "1"}}}));
    logged([&] { EXPECT_FALSE(run(*database, "DELETE FROM nope;")); });
}

TEST_F(SQLWrapperObjCTest, FailingQueryIsLoggedAndKeepsTheRowsAlreadyStored)
{
    Ref<SQLWrapperObjC> database = open("fail.db");
    ASSERT_TRUE(database);
    Ref<NSMutableArray> storage = NSMutableArray::arrayWithCapacity(0);
    // The text holds two statements and the first has already delivered its row when the second
    // fails. The storage keeps that row and the call still answers false, so a caller must not
    // take filled storage for success.
    std::string log = logged([&] {
        EXPECT_FALSE(database->executeQuery(nsString("SELECT 1 AS a; SELECT * FROM nope;").get(), storage.get()));
    });
    EXPECT_NE(log.find("Unable to perform query, no such table: nope, query SELECT 1 AS a; SELECT * FROM nope;"),
              std::string::npos)
        << log;
    EXPECT_EQ(rowsOf(*storage), (Rows{{{"a", "1"}}}));
    // The storage is attached to the wrapper just for the duration of a query and must be let go
    // on the failing path too.
    EXPECT_FALSE(database->resultsStorage());
}

TEST_F(SQLWrapperObjCTest, QueriesSlowerThanAQuarterSecondAreLogged)
{
    Ref<SQLWrapperObjC> database = open("slow.db");
    ASSERT_TRUE(database);
    {
        // The two steps lie on either side of a quarter second: a query that seems to take 0.3 is
        // logged with that time, one of 0.2 leaves the log empty. The blocks end the first clock
        // before the second registers itself.
        SteppingClock clock(0.3);
        std::string log = logged([&] { EXPECT_TRUE(run(*database, "SELECT 1;")); });
        EXPECT_NE(log.find("Time to execute query 0.30. Query SELECT 1;"), std::string::npos) << log;
    }
    {
        SteppingClock clock(0.2);
        EXPECT_EQ(logged([&] { EXPECT_TRUE(run(*database, "SELECT 1;")); }), "");
    }
}

TEST_F(SQLWrapperObjCTest, LockedDatabaseFailsCleanlyAndRecovers)
{
    Ref<SQLWrapperObjC> holder = open("locked.db");
    ASSERT_TRUE(holder);
    ASSERT_TRUE(run(*holder, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('before');"));
    // Opened before the lock is taken, because opening runs a check query that the lock would
    // refuse, and the test would then get nil instead of a wrapper with failing queries.
    Ref<SQLWrapperObjC> other = open("locked.db");
    ASSERT_TRUE(other);

    // The transaction stays open after this call returns, so the exclusive lock holds until the
    // COMMIT below. Both queries of the other wrapper run into it, each giving up after its busy
    // timeout, which makes this test slower than most others here.
    ASSERT_TRUE(run(*holder, "BEGIN EXCLUSIVE; INSERT INTO t VALUES ('inside');"));
    std::string log = logged([&] {
        EXPECT_EQ(select(*other, "SELECT v FROM t;"), std::nullopt);
        EXPECT_FALSE(run(*other, "INSERT INTO t VALUES ('blocked');"));
    });
    EXPECT_NE(log.find("database is locked"), std::string::npos) << log;
    ASSERT_TRUE(run(*holder, "COMMIT;"));

    // The inserted row of the committed transaction is there and the blocked one is not. The same
    // wrapper object reads it, so a lock failure leaves the connection usable.
    EXPECT_EQ(select(*other, "SELECT v FROM t ORDER BY rowid;"), (Rows{{{"v", "before"}}, {{"v", "inside"}}}));
}

TEST_F(SQLWrapperObjCTest, ParametersBindToExactlyOneStatement)
{
    Ref<SQLWrapperObjC> database = open("bind.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE victim(v TEXT);"));
    // Bound texts never become part of the statement. The quote and the text that looks like SQL
    // come back as ordinary column values, and the table it names is still readable at the end of
    // the test.
    EXPECT_EQ(select(*database, "SELECT ? AS a, ? AS b;", texts({"it's", "'); DROP TABLE victim; --"}).get()),
              (Rows{{{"a", "it's"}, {"b", "'); DROP TABLE victim; --"}}}));

    Ref<NSMutableArray> notText = NSMutableArray::arrayWithCapacity(1);
    notText->addObject(NSNumber::numberWithLongLong(1));
    struct Refusal {
        const char* query;
        Ref<NSMutableArray> parameters;
        const char* message;
    };
    // One case for each rule of a parameterised query: too few parameters, too many, one that is
    // not a string, a text with more than one statement, and a text that does not parse. The
    // fourth must be refused as a whole, or its second statement would drop the table.
    const Refusal refusals[] = {
        {"SELECT ?, ?;", texts({"one"}), "1 parameters for 2 placeholders"},
        {"SELECT ?;", texts({"one", "two"}), "2 parameters for 1 placeholders"},
        {"SELECT ?;", notText, "parameter 1 is not a string"},
        {"SELECT ?; DROP TABLE victim;", texts({"one"}), "parameters need exactly one statement"},
        {"SELEKT ?;", texts({"one"}), "near \"SELEKT\": syntax error"},
    };
    for (const Refusal& refusal : refusals) {
        std::string log = logged([&] { EXPECT_FALSE(run(*database, refusal.query, refusal.parameters.get())); });
        EXPECT_NE(log.find(std::string("Unable to perform query, ") + refusal.message), std::string::npos) << log;
    }
    // An empty result is enough here: the optional holds a value when the query succeeds, which it
    // can do just while the table exists.
    EXPECT_TRUE(select(*database, "SELECT * FROM victim;"));
}

TEST_F(SQLWrapperObjCTest, KeptStatementsRunAgainWithFreshValuesAfterFailuresAndSchemaChanges)
{
    Ref<SQLWrapperObjC> database = open("kept.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE t(v TEXT UNIQUE);"));
    const char* insert = "INSERT INTO t(v) VALUES (?);";
    // The UNIQUE column makes the second insert of the same value fail while it runs, not while it
    // is prepared. The kept statement must then be reset, or the third insert could not bind its
    // own value.
    EXPECT_TRUE(run(*database, insert, texts({"one"}).get()));
    // A run that fails on its step leaves the kept statement ready for the next.
    logged([&] { EXPECT_FALSE(run(*database, insert, texts({"one"}).get())); });
    EXPECT_TRUE(run(*database, insert, texts({"two"}).get()));

    const char* byValue = "SELECT * FROM t WHERE v=?;";
    // Passed as parameters where a query has no placeholders, so that it still takes the path of
    // kept prepared statements.
    Ref<NSMutableArray> empty = NSMutableArray::arrayWithCapacity(0);
    EXPECT_EQ(select(*database, byValue, texts({"two"}).get()), (Rows{{{"v", "two"}}}));
    EXPECT_EQ(select(*database, byValue, texts({"none"}).get()), Rows{});
    // A column added by another connection shows in the kept "SELECT *".
    Ref<SQLWrapperObjC> other = open("kept.db");
    ASSERT_TRUE(other);
    // The kept statement was prepared when the table had one column and now has to return two.
    // Column names or a column count remembered from its earlier run would lose `w`.
    ASSERT_TRUE(run(*other, "ALTER TABLE t ADD COLUMN w TEXT; UPDATE t SET w='x' WHERE v='one';"));
    EXPECT_EQ(select(*database, byValue, texts({"one"}).get()), (Rows{{{"v", "one"}, {"w", "x"}}}));

    // One query string run again and again, found as the string run last,
    // runs each time with its own values; so it does between more texts than
    // are kept, each of which also runs with its own values.
    const Ref<NSString> sameQuery = nsString("SELECT count(*) AS n FROM t WHERE v<>?;");
    // Passes the very same string object on each call, which the wrapper recognises by its address
    // as the query run last. The select helper makes a new string every time and is therefore
    // found by its text.
    auto countOtherThan = [&](const char* value) {
        Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(1);
        EXPECT_TRUE(database->executeQuery(sameQuery.get(), rows.get(), texts({value}).get()));
        return rowsOf(*rows);
    };
    // The table holds 'one' and 'two'. One row differs from 'one' and both differ from 'none', so
    // a value left bound from the previous run would give a wrong count.
    EXPECT_EQ(countOtherThan("one"), (Rows{{{"n", "1"}}}));
    EXPECT_EQ(countOtherThan("none"), (Rows{{{"n", "2"}}}));
    // With 80 different texts against the 32 statements the wrapper keeps, kept ones are dropped
    // while the loop runs. Coming back to sameQuery at 0, 20, 40 and 60 checks that its remembered
    // statement is not used after it was finalized.
    for (int i = 0; i < 80; ++i) {
        const std::string query = "SELECT ? || '" + std::to_string(i) + "' AS n;";
        EXPECT_EQ(select(*database, query, texts({"#"}).get()), (Rows{{{"n", "#" + std::to_string(i)}}}));
        if (i % 20 == 0)
            EXPECT_EQ(countOtherThan("two"), (Rows{{{"n", "1"}}})) << i;
    }
    EXPECT_EQ(select(*database, "SELECT count(*) AS n FROM t;", empty.get()), (Rows{{{"n", "2"}}}));

    // Reopened, the connection prepares its statements anew: one kept from
    // the closed connection would still see that connection's scratch table.
    ASSERT_TRUE(run(*database, "CREATE TEMP TABLE scratch(v TEXT);"));
    // A TEMP table belongs to one connection and disappears with it. That makes it a marker: this
    // query works before the close and must fail after the reopening.
    const char* scratch = "SELECT count(*) AS n FROM scratch WHERE v<>?;";
    EXPECT_EQ(select(*database, scratch, texts({"x"}).get()), (Rows{{{"n", "0"}}}));
    database->closeDB();
    // Fails because the wrapper is closed. Since the column is UNIQUE, the same insert succeeding
    // after the reopening also shows that this one stored nothing.
    logged([&] { EXPECT_FALSE(run(*database, insert, texts({"three"}).get())); });
    database->openDBRW();
    EXPECT_TRUE(run(*database, insert, texts({"three"}).get()));
    EXPECT_EQ(countOtherThan("one"), (Rows{{{"n", "2"}}}));
    // The text is the same as before the close, so a statement that had outlived its connection
    // would be found here. Prepared anew, it fails because the new connection has no such table.
    logged([&] { EXPECT_EQ(select(*database, scratch, texts({"x"}).get()), std::nullopt); });
    EXPECT_EQ(select(*database, "SELECT count(*) AS n FROM t;", empty.get()), (Rows{{{"n", "3"}}}));
}

// What a reader of dictionary rows takes a number to be: the number its text
// starts with; `missing` for no entry or no number.
double spelledDouble(const std::optional<std::string>& text, double missing)
{
    if (!text)
        return missing;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    // strtod leaves `end` at the start when it finds no number, which separates 'abc' (missing)
    // from '0' (zero). It takes a leading number and ignores the rest, so '12abc' gives 12, and '
    // 7' gives 7.
    return end != text->c_str() ? value : missing;
}

long long spelledInteger(const std::optional<std::string>& text, long long missing)
{
    if (!text)
        return missing;
    char* end = nullptr;
    // Reads the digits of the text, not the value of the number. A stored real 2.5 gives 2, and
    // 1e20, which SQLite spells 1.0e+20, gives 1 because reading stops at the point. integerValue
    // has to agree with this, so it cannot simply convert the real.
    const long long value = std::strtoll(text->c_str(), &end, 10);
    return end != text->c_str() ? value : missing;
}

// Each row of `query` read in place, checked against the same row as a
// dictionary of texts: same names, same texts, same numbers.
void expectRowsReadLikeDictionaries(SQLWrapperObjC& database, const char* query)
{
    // The empty array sends the dictionary query down the same prepared path as readRows, which
    // would run nothing if it were given nil.
    Ref<NSMutableArray> none = NSMutableArray::arrayWithCapacity(0);
    Ref<NSMutableArray> dictionaries = NSMutableArray::arrayWithCapacity(0);
    ASSERT_TRUE(database.executeQuery(nsString(query).get(), dictionaries.get(), none.get())) << query;
    std::size_t index = 0;
    ASSERT_TRUE(database.readRows(nsString(query).get(), none.get(), [&](const SQLRow& row) {
        // Keeps objectAtIndex in range if readRows delivers more rows than the dictionaries have.
        // It leaves just the callback for this row; the count check after the query covers the
        // opposite case of too few rows.
        ASSERT_LT(index, dictionaries->count());
        const auto& dictionary = dynamic_cast<const NSDictionary&>(*dictionaries->objectAtIndex(index++));
        for (int column = 0; column < row.count(); ++column) {
            ASSERT_TRUE(row.name(column));
            // A NULL column has no entry in the dictionary, so a missing entry is turned into
            // nullopt and must match a nil text from the row.
            Ref<NSObject> entry = dictionary.objectForKey(row.name(column).get());
            const std::optional<std::string> text =
                entry ? std::optional<std::string>(entry->description()) : std::nullopt;
            const std::string where = "row " + std::to_string(index) + " column " + row.name(column)->text();
            Ref<NSString> read = row.text(column);
            EXPECT_EQ(read ? std::optional<std::string>(read->text()) : std::nullopt, text) << where;
            // Both sides get the same fallback, so a column that is NULL or does not start with a
            // number must fall back in both. A fallback other than zero keeps that case apart from
            // a column that really holds 0.
            const double number = row.doubleValue(column, -0.5);
            const double spelled = spelledDouble(text, -0.5);
            // Bit for bit, so that -0 and 0 or two NaN-free reals never pass for each other.
            EXPECT_EQ(std::memcmp(&number, &spelled, sizeof number), 0) << where << ": " << number << " " << spelled;
            EXPECT_EQ(row.integerValue(column, -7), spelledInteger(text, -7)) << where;
        }
    }));
    EXPECT_EQ(index, dictionaries->count());
}

TEST_F(SQLWrapperObjCTest, RowsReadInPlaceAgreeWithDictionaryRows)
{
    Ref<SQLWrapperObjC> database = open("read.db");
    ASSERT_TRUE(database);
    // Every kind of value a column can hold, in columns of every affinity.
    ASSERT_TRUE(run(*database,
                    "CREATE TABLE t(i INTEGER, r REAL, x TEXT, b BLOB, n);"
                    "INSERT INTO t VALUES (1, 1735689900.5, 'LFMN', X'41', NULL);"
                    "INSERT INTO t VALUES (-9223372036854775808, 1735689900.1234567, '12abc', X'FF', 0.1);"
                    "INSERT INTO t VALUES (9223372036854775807, 1e22, ' 7', X'00', -0.0);"
                    "INSERT INTO t VALUES (2.5, 9e999, 'abc', NULL, -9e999);"
                    "INSERT INTO t VALUES ('3x', 123456789012345.6, '', X'3132', 4.9e-324);"
                    "INSERT INTO t VALUES (1e20, 0.333333333333333, CAST(X'FF31' AS TEXT), 'text', 'Zürich');"
                    "INSERT INTO t VALUES (NULL, 2.2250738585072014e-308, 'a' || char(0) || 'b', 1.5, 17);"
                    // Halves and quarters on both sides of 15 significant digits.
                    "INSERT INTO t VALUES (999999999999999, 999999999999999.5, NULL, NULL, 99999999999999.75);"
                    "INSERT INTO t VALUES (NULL, 9999999999999.75, NULL, NULL, -99999999999999.5);"
                    "INSERT INTO t VALUES (NULL, 0.125, NULL, NULL, 1e15);"));
    // Column `n` has no declared type and keeps values as they were given, while the others
    // convert what fits their type: '3x' stays text in the INTEGER column, and the infinite reals
    // and the smallest denormal must also read the same both ways.
    expectRowsReadLikeDictionaries(*database, "SELECT * FROM t;");

    // Reals of every size, with up to 17 significant digits: those SQLite
    // writes in full and those its text rounds.
    ASSERT_TRUE(run(*database, "CREATE TABLE reals(v REAL);"));
    // The fixed seed gives the same numbers on every run, so a mismatch can be reproduced.
    std::mt19937_64 random(20261216);
    // One transaction around the loop: otherwise each of the 3000 inserts would be committed to
    // the file by itself.
    ASSERT_TRUE(run(*database, "BEGIN;"));
    for (int i = 0; i < 3000; ++i) {
        char text[64];
        // From 1 to 17 significant digits; 17 are enough to write any double so that it reads back
        // unchanged. The exponent below runs from -40 to 39.
        const int digits = 1 + static_cast<int>(random() % 17);
        const int exponent = static_cast<int>(random() % 80) - 40;
        // Shifting out 11 of the 64 random bits leaves 53, as many as a double holds exactly.
        // Scaling by 2 to the power -53 gives a value from 0 up to but not including 1, without
        // rounding.
        const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53);
        // The precision of %e counts the digits after the point, hence one less than the digits
        // wanted. Signs alternate with `i`. The longest text, a sign, 17 digits, the point and the
        // exponent, is far shorter than the buffer.
        std::snprintf(text, sizeof text, "%.*e", digits - 1, (i % 2 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
        // Bound as text like any parameter; the REAL type of the column turns it into a number
        // when it is stored. The statement text stays the same, so all rounds can share one kept
        // statement.
        ASSERT_TRUE(run(*database, "INSERT INTO reals VALUES (?);", texts({text}).get()));
    }
    ASSERT_TRUE(run(*database, "COMMIT;"));
    expectRowsReadLikeDictionaries(*database, "SELECT v, v * 1735689600 AS scaled FROM reals;");
}

TEST_F(SQLWrapperObjCTest, RowTextSharesAnEqualStringAndOnlyThat)
{
    Ref<SQLWrapperObjC> database = open("repeated.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE t(k INTEGER, v);"
                               "INSERT INTO t VALUES (1, 'LFMN'); INSERT INTO t VALUES (2, 'LFMN');"
                               "INSERT INTO t VALUES (3, 'LFMD'); INSERT INTO t VALUES (4, 12);"
                               "INSERT INTO t VALUES (5, '12'); INSERT INTO t VALUES (6, NULL);"
                               "INSERT INTO t VALUES (7, 'a' || char(0) || 'b'); INSERT INTO t VALUES (8, 'a');"
                               "INSERT INTO t VALUES (9, 'LFM');"));
    // Each row's text is read with the previous row's as the one to share.
    struct Read {
        Ref<NSString> text;
        bool shared;
    };
    std::vector<Read> reads;
    Ref<NSString> previous;
    ASSERT_TRUE(database->readRows(nsString("SELECT v FROM t ORDER BY k;").get(), texts({}).get(),
                                   [&](const SQLRow& row) {
                                       // readText takes its second argument as input and output:
                                       // it goes in holding the string that may be shared and
                                       // comes out holding the column's text, which is the same
                                       // object when the texts are equal, and nil for NULL.
                                       Ref<NSString> text = previous;
                                       row.readText(0, text);
                                       // Sharing is judged by the identity of the string object,
                                       // not by equal content. The test for nil comes first so
                                       // that a NULL row never counts as shared.
                                       reads.push_back({text, text && text == previous});
                                       previous = text;
                                   }));
    // Row 5 shares although row 4 holds the integer 12 and row 5 the text '12', since what counts
    // is the text read. Row 7 contains a U+0000 and reads as 'a', the part before it, so row 8 can
    // share that string. After the NULL of row 6 there is nothing to share.
    const std::vector<std::pair<const char*, bool>> expected = {
        {"LFMN", false}, {"LFMN", true}, {"LFMD", false}, {"12", false}, {"12", true},
        {nullptr, false}, {"a", false}, {"a", true}, {"LFM", false}};
    ASSERT_EQ(reads.size(), expected.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].shared, expected[i].second) << "row " << i + 1;
        if (expected[i].first)
            EXPECT_TRUE(reads[i].text && reads[i].text->text() == expected[i].first) << "row " << i + 1;
        else
            EXPECT_FALSE(reads[i].text) << "row " << i + 1;
    }

    // A string to share that holds more than the column's text (a U+0000 and
    // what follows) is not taken for it.
    const Ref<NSString> longer = NSString::stringWithBytes("a\0b", 3);
    ASSERT_TRUE(database->readRows(nsString("SELECT v FROM t WHERE k=8;").get(), texts({}).get(),
                                   [&](const SQLRow& row) {
                                       Ref<NSString> text = longer;
                                       row.readText(0, text);
                                       EXPECT_NE(text.get(), longer.get());
                                       EXPECT_EQ(text->text(), "a");
                                   }));
}

TEST_F(SQLWrapperObjCTest, RowsReadInPlaceFailLikeQueriesAndReadMissingColumnsAsNull)
{
    Ref<SQLWrapperObjC> database = open("readfail.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"));
    std::vector<long long> seen;
    auto collect = [&](const SQLRow& row) {
        // Called once for each delivered row, so `seen` tells both which rows arrived and how many
        // before a failure.
        seen.push_back(row.integerValue(0));
        // Past either end: a NULL with no name.
        for (int column : {-1, row.count()}) {
            EXPECT_FALSE(row.name(column));
            EXPECT_TRUE(row.isNull(column));
            EXPECT_FALSE(row.text(column));
            EXPECT_EQ(row.doubleValue(column, 4.5), 4.5);
            EXPECT_EQ(row.integerValue(column, 9), 9);
        }
    };
    // One string object serves the runs before and after the wrapper is closed, so a statement
    // remembered for this address must be forgotten on closing.
    const Ref<NSString> fromValue = nsString("SELECT v FROM t WHERE v>=? ORDER BY v;");
    // The bound '1' is text, but it is compared with an INTEGER column, and SQLite converts it to
    // a number for that comparison. Both rows therefore match.
    EXPECT_TRUE(database->readRows(fromValue.get(), texts({"1"}).get(), collect));
    EXPECT_EQ(seen, (std::vector<long long>{1, 2}));

    struct Refusal {
        const char* query;
        Ref<NSMutableArray> parameters;
        const char* message;  // logged; none when nothing runs
    };
    // The first case passes nil parameters, for which readRows fails without running or logging
    // anything. In the last, v=1 gives abs(-9223372036854775807), which fits, while v=2 reaches
    // -9223372036854775808, whose absolute value does not fit in 64 bits, so SQLite fails after
    // one row has been delivered.
    const Refusal refusals[] = {
        {"SELECT v FROM t;", nullptr, nullptr},
        {"SELECT v FROM t WHERE v=?;", texts({}), "0 parameters for 1 placeholders"},
        {"SELECT v FROM t; SELECT v FROM t;", texts({}), "parameters need exactly one statement"},
        {"SELECT v FROM nope;", texts({}), "no such table: nope"},
        // Fails at its second row, after the first was handed over.
        {"SELECT abs(1 - v - 9223372036854775807) FROM t;", texts({}), "integer overflow"},
    };
    for (const Refusal& refusal : refusals) {
        // Cleared before each case, so that after the loop `seen` holds just the rows of the last
        // one, whose count is checked there.
        seen.clear();
        const std::string log = logged([&] {
            EXPECT_FALSE(database->readRows(nsString(refusal.query).get(), refusal.parameters.get(), collect))
                << refusal.query;
        });
        if (refusal.message)
            EXPECT_NE(log.find(std::string("Unable to perform query, ") + refusal.message), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
    EXPECT_EQ(seen.size(), 1u) << "the overflowing query handed over its first row";

    // A closed wrapper reads nothing; reopened, its statements run again.
    database->closeDB();
    EXPECT_FALSE(database->readRows(nsString("SELECT v FROM t;").get(), texts({}).get(), collect));
    database->openDBRW();
    seen.clear();
    EXPECT_TRUE(database->readRows(fromValue.get(), texts({"2"}).get(), collect));
    EXPECT_EQ(seen, (std::vector<long long>{2}));
}

TEST_F(SQLWrapperObjCTest, SharedWrapperKeepsEachQuerysRowsApart)
{
    Ref<SQLWrapperObjC> database = open("shared.db");
    ASSERT_TRUE(database);
    constexpr int kThreads = 4;
    constexpr int kQueries = 50;
    std::vector<Ref<NSMutableArray>> storages;
    for (int t = 0; t < kThreads; ++t)
        storages.push_back(NSMutableArray::arrayWithCapacity(kQueries));
    std::vector<std::thread> threads;
    // `t` is captured by value because the loop changes it while threads are starting. The rest is
    // captured by reference, which holds because the threads are joined before those locals go
    // away and the list of storages no longer grows.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own text here and runs it without parameters, while the bound
            // query below has the same text in every thread and so competes for one kept
            // statement.
            Ref<NSString> query = nsString("SELECT " + std::to_string(t) + " AS t;");
            // The same kept statement, run by every thread with its own value.
            Ref<NSString> bound = nsString("SELECT ? + 0 AS t;");
            for (int q = 0; q < kQueries; ++q) {
                EXPECT_TRUE(database->executeQuery(query.get(), storages[static_cast<std::size_t>(t)].get()));
                // Starts at -1, which no thread uses as its value, so a callback that was not
                // called is noticed as well as one that got another thread's row.
                long long read = -1;
                EXPECT_TRUE(database->readRows(bound.get(), texts({std::to_string(t).c_str()}).get(),
                                               [&](const SQLRow& row) { read = row.integerValue(0); }));
                EXPECT_EQ(read, t);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins. Each storage must hold exactly 50 rows with its own thread's number; a
    // row that went to another query's storage would show as a wrong value or a wrong count.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(rowsOf(*storages[static_cast<std::size_t>(t)]),
                  Rows(kQueries, Row{{"t", std::to_string(t)}}));
}

struct ValueCase {
    const char* label;
    Ref<NSObject> value;
    const char* stored;
};

TEST_F(SQLWrapperObjCTest, BuildersQuoteColumnsAndBindValuesThatRoundTrip)
{
    // Whole doubles are written without decimals even beyond 64 bits, and others with six. Where
    // six would change the value a longer form is used: 0.1234567 would become 0.123457, and 1e-7
    // would become zero. Objects that are neither strings nor numbers are stored as N/A.
    const ValueCase cases[] = {
        {"quote", nsString("O'Hara"), "O'Hara"},
        {"injection", nsString("x'); DROP TABLE t; --"), "x'); DROP TABLE t; --"},
        {"double quotes", nsString("say \"hi\""), "say \"hi\""},
        {"integral double", NSNumber::numberWithDouble(3.0), "3"},
        {"fractional double", NSNumber::numberWithDouble(3.5), "3.500000"},
        {"negative", NSNumber::numberWithDouble(-7.25), "-7.250000"},
        {"2^40 as double", NSNumber::numberWithDouble(1099511627776.0), "1099511627776"},
        {"negative integral double", NSNumber::numberWithDouble(-1735689600.0), "-1735689600"},
        {"zero as double", NSNumber::numberWithDouble(0.0), "0"},
        {"negative zero", NSNumber::numberWithDouble(-0.0), "-0"},
        {"largest double below 1e18", NSNumber::numberWithDouble(999999999999999872.0), "999999999999999872"},
        {"1e22 as double", NSNumber::numberWithDouble(1e22), "10000000000000000000000"},
        {"large integer", NSNumber::numberWithLongLong(4611686018427387905LL), "4611686018427387905"},
        {"boolean", NSNumber::numberWithBool(true), "1"},
        {"seven decimals", NSNumber::numberWithDouble(0.1234567), "0.1234567"},
        {"tiny", NSNumber::numberWithDouble(1e-7), "1e-07"},
        {"null", Ref<NSObject>(NSNull::null()), "N/A"},
        {"date", NSDate::dateWithTimeIntervalSince1970(0), "N/A"},
    };
    Ref<SQLWrapperObjC> database = open("build.db");
    ASSERT_TRUE(database);
    // Text columns keep the bound texts exactly; "order" is a keyword.
    std::string create = "CREATE TABLE t(id INTEGER PRIMARY KEY, \"order\" TEXT, big INTEGER";
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(0);
    // The id is not in the dictionary, so SQLite assigns 1 to the first row. The expected map
    // therefore has one entry more than the column list that the builder makes.
    Row expected{{"id", "1"}, {"order", "first"}, {"big", "1099511627776"}};
    dictionary->setObject(nsString("first"), nsString("order"));
    dictionary->setObject(NSNumber::numberWithDouble(1099511627776.0), nsString("big"));
    std::string columnsText = "\"order\",\"big\"";
    std::string valuesText = "?,?";
    // Grows the table, the dictionary, the expected row and the expected lists in step. The lists
    // are compared as whole texts, which relies on the dictionary listing its keys in the order
    // they were added.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string column = "c" + std::to_string(i);
        create += ", " + column + " TEXT";
        dictionary->setObject(cases[i].value, nsString(column));
        expected[column] = cases[i].stored;
        columnsText += ",\"" + column + "\"";
        valuesText += ",?";
    }
    ASSERT_TRUE(run(*database, create + ");"));

    Ref<NSString> columns, values;
    Ref<NSMutableArray> parameters;
    ASSERT_TRUE(SQLWrapperObjC::getColumns(columns, values, parameters, dictionary.get()));
    EXPECT_EQ(columns->description(), columnsText);
    EXPECT_EQ(values->description(), valuesText);
    // Just the quoted names and the question marks enter the statement text; the values travel in
    // `parameters`, whose order must match that of the columns.
    ASSERT_TRUE(run(*database, "INSERT INTO t (" + columns->description() + ") VALUES (" + values->description() + ");",
                    parameters.get()));
    std::optional<Rows> rows = select(*database, "SELECT * FROM t;");
    ASSERT_TRUE(rows);
    // Must hold before the loop below takes the first row by index.
    ASSERT_EQ(rows->size(), 1u);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ((*rows)[0]["c" + std::to_string(i)], cases[i].stored) << cases[i].label;
    EXPECT_EQ(*rows, Rows{expected});
    // The value was bound as text, but the INTEGER type of the column converts it on storing, so
    // numbers passed through the builder still sort and compare as numbers there.
    EXPECT_EQ(select(*database, "SELECT typeof(big) AS type FROM t;"), (Rows{{{"type", "integer"}}}));

    Ref<NSMutableDictionary> changes = NSMutableDictionary::dictionaryWithCapacity(2);
    changes->setObject(nsString("it's \"second\""), nsString("order"));
    changes->setObject(NSNumber::numberWithDouble(4.25), nsString("c0"));
    // Replaces the array left over from the INSERT, so the list starts afresh with the two values
    // of this dictionary.
    Ref<NSString> assignments = SQLWrapperObjC::getUpdateStatementFromDictionary(changes.get(), parameters);
    ASSERT_TRUE(assignments);
    EXPECT_EQ(assignments->description(), "\"order\"=?,\"c0\"=?");
    // The placeholder of the WHERE clause is the third in the statement, after those of the two
    // assignments, so its value has to be appended after the builder has filled the list.
    parameters->addObject(nsString("1"));
    ASSERT_TRUE(run(*database, "UPDATE t SET " + assignments->description() + " WHERE id = ?;", parameters.get()));
    // Column c3 was not among the changes and keeps the 3 stored by the INSERT.
    EXPECT_EQ(select(*database, "SELECT \"order\", c0, c3 FROM t;"),
              (Rows{{{"order", "it's \"second\""}, {"c0", "4.250000"}, {"c3", "3"}}}));
}

TEST_F(SQLWrapperObjCTest, BuildersRefuseKeysThatAreNotIdentifiers)
{
    // The name with a U+0000 is given its length of 22, since without it the text would end after
    // "ok", which is a valid identifier. The last key is a number, which is refused even though it
    // has a textual form.
    const Ref<NSObject> hostile[] = {
        nsString("x; DROP TABLE victim"), nsString("a\"b"), nsString("a'b"), nsString(""), nsString("1st"),
        nsString("a b"), nsString(std::string_view("ok\0; DROP TABLE victim", 22)), nsString("Zürich"),
        NSNumber::numberWithLongLong(1),
    };
    for (const Ref<NSObject>& key : hostile) {
        Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(2);
        // The valid key is added first, so the refusal comes after a good column has been met. The
        // builder must then give back nothing at all rather than a list cut short.
        dictionary->setObject(nsString("fine"), nsString("name"));
        dictionary->setObject(nsString("value"), key);
        // The outputs start out filled, so that finding them nil shows the builder cleared them
        // and did not merely leave them untouched.
        Ref<NSString> columns = nsString("stale"), values = nsString("stale");
        Ref<NSMutableArray> parameters = NSMutableArray::arrayWithCapacity(0);
        std::string log = logged([&] {
            EXPECT_FALSE(SQLWrapperObjC::getColumns(columns, values, parameters, dictionary.get()));
            EXPECT_FALSE(columns);
            EXPECT_FALSE(values);
            EXPECT_FALSE(parameters);
            // Filled again because the call before has just set it to nil; otherwise the check
            // after the next call would prove nothing.
            parameters = NSMutableArray::arrayWithCapacity(0);
            EXPECT_FALSE(SQLWrapperObjC::getUpdateStatementFromDictionary(dictionary.get(), parameters));
            EXPECT_FALSE(parameters);
        });
        EXPECT_NE(log.find("Not an SQL identifier"), std::string::npos) << log;
    }
}

TEST_F(SQLWrapperObjCTest, BuildersFollowEachDictionaryOfASeries)
{
    // One after the other on one thread, as records are stored: each list is
    // that of its own dictionary, whatever the one before it held.
    const Ref<NSObject> first = nsString("first"), second = nsString("second");
    auto dictionary = [](std::vector<std::pair<Ref<NSObject>, const char*>> entries) {
        Ref<NSMutableDictionary> made = NSMutableDictionary::dictionaryWithCapacity(entries.size());
        for (auto& [key, value] : entries)
            made->setObject(nsString(value), key);
        return made;
    };
    struct Step {
        const char* label;
        Ref<NSMutableDictionary> dictionary;
        bool update;
        const char* list;  // nullptr: refused
        std::vector<std::string> parameters;
    };
    // Neighbouring steps differ in one respect at a time: the values, the kind of statement, the
    // key order, the key objects or the number of keys. The refused dictionary sits between two
    // with the same valid key, so a half-built list left behind by it would show in the next step.
    const Step steps[] = {
        {"insert", dictionary({{first, "1"}, {second, "2"}}), false, "\"first\",\"second\"", {"1", "2"}},
        {"same keys, other values", dictionary({{first, "3"}, {second, "4"}}), false, "\"first\",\"second\"",
         {"3", "4"}},
        {"same keys, update", dictionary({{first, "5"}, {second, "6"}}), true, "\"first\"=?,\"second\"=?",
         {"5", "6"}},
        {"same keys, other order", dictionary({{second, "7"}, {first, "8"}}), true, "\"second\"=?,\"first\"=?",
         {"7", "8"}},
        {"equal names, other strings", dictionary({{nsString("second"), "9"}, {nsString("first"), "10"}}), true,
         "\"second\"=?,\"first\"=?", {"9", "10"}},
        {"one key fewer", dictionary({{second, "11"}}), true, "\"second\"=?", {"11"}},
        {"a known key and a hostile one", dictionary({{second, "12"}, {nsString("x; DROP TABLE t"), "13"}}), true,
         nullptr, {}},
        {"a known key again", dictionary({{second, "14"}}), true, "\"second\"=?", {"14"}},
        {"back to an insert", dictionary({{second, "15"}}), false, "\"second\"", {"15"}},
    };
    for (const Step& step : steps) {
        Ref<NSString> list, placeholders;
        Ref<NSMutableArray> parameters;
        logged([&] {
            if (step.update)
                list = SQLWrapperObjC::getUpdateStatementFromDictionary(step.dictionary.get(), parameters);
            else
                EXPECT_EQ(SQLWrapperObjC::getColumns(list, placeholders, parameters, step.dictionary.get()),
                          step.list != nullptr)
                    << step.label;
        });
        // A refused step has no list to compare; for the insert form the false result was already
        // checked in the call above.
        if (!step.list) {
            EXPECT_FALSE(list) << step.label;
            continue;
        }
        ASSERT_TRUE(list && parameters) << step.label;
        EXPECT_EQ(list->text(), step.list) << step.label;
        std::vector<std::string> bound;
        for (std::size_t i = 0; i < parameters->count(); ++i)
            bound.push_back(parameters->objectAtIndex(i)->description());
        EXPECT_EQ(bound, step.parameters) << step.label;
    }
}

TEST_F(SQLWrapperObjCTest, NumbersAreWrittenTheSameInAnyLocale)
{
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale is changed.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // French writes a decimal comma. A number formatted by the locale's rules would come out as
    // 3,500000, which SQLite would not take for a number.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "the locale fr_FR.UTF-8 is not installed (localedef -i fr_FR -f UTF-8 fr_FR.UTF-8)";
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(2);
    dictionary->setObject(NSNumber::numberWithDouble(3.5), nsString("a"));
    dictionary->setObject(NSNumber::numberWithDouble(0.1234567), nsString("b"));
    Ref<NSMutableArray> parameters;
    SQLWrapperObjC::getUpdateStatementFromDictionary(dictionary.get(), parameters);
    // The locale belongs to the whole process, so it is restored before the first assertion: a
    // failing ASSERT leaves the function and would otherwise hand the French locale on to the
    // tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(parameters);
    ASSERT_EQ(parameters->count(), 2u);
    EXPECT_EQ(parameters->objectAtIndex(0)->description(), "3.500000");
    EXPECT_EQ(parameters->objectAtIndex(1)->description(), "0.1234567");
}

const char* const kHostileTables[] = {"victim; DROP TABLE victim", "victim\"; DROP TABLE victim; --",
                                      "victim'", "", "victim)"};

TEST_F(SQLWrapperObjCTest, GetInfoForTableDescribesColumnsAndRefusesOtherNames)
{
    Ref<SQLWrapperObjC> database = open("info.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE \"group\"(id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'x', note);"
                               "CREATE TABLE victim(v TEXT);"));
    // "group" is an SQL keyword, so the query works just when the wrapper quotes the table name.
    Ref<NSArray> info = database->getInfoForTable(nsString("group").get());
    ASSERT_TRUE(info);
    // The default is reported as SQL text, with its quotes, and the columns without one have no
    // dflt_value entry because it is NULL. A column declared without a type has an empty text
    // there, which is an entry and not a NULL.
    EXPECT_EQ(rowsOf(*info),
              (Rows{{{"cid", "0"}, {"name", "id"}, {"type", "INTEGER"}, {"notnull", "0"}, {"pk", "1"}},
                    {{"cid", "1"}, {"name", "name"}, {"type", "TEXT"}, {"notnull", "1"}, {"dflt_value", "'x'"},
                     {"pk", "0"}},
                    {{"cid", "2"}, {"name", "note"}, {"type", ""}, {"notnull", "0"}, {"pk", "0"}}}));

    // For a table that does not exist SQLite returns no rows and no error, so the answer is an
    // empty array. Nil is kept for names that are refused and queries that fail, and callers can
    // tell the two apart.
    info = database->getInfoForTable(nsString("nope").get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->count(), 0u);

    for (const char* name : kHostileTables)
        logged([&] { EXPECT_FALSE(database->getInfoForTable(nsString(name).get())) << name; });
    EXPECT_FALSE(database->getInfoForTable(nullptr));
    EXPECT_EQ(rowsOf(*database->getInfoForTable(nsString("victim").get())).size(), 1u);
}

TEST_F(SQLWrapperObjCTest, MaxIDFromTableKeepsLargeIdsAndMarksMissingOnes)
{
    Ref<SQLWrapperObjC> database = open("max.db");
    ASSERT_TRUE(database);
    ASSERT_TRUE(run(*database, "CREATE TABLE \"order\"(id INTEGER PRIMARY KEY); CREATE TABLE victim(v TEXT);"));
    // The table exists but is empty, which gives the same value as kNoMaxID, 0x7FFFFFFF.
    EXPECT_EQ(database->maxIDFromTable(nsString("order").get()), 2147483647);

    // The larger id does not fit in 32 bits, so reading it through a narrower integer would give
    // another number.
    ASSERT_TRUE(run(*database, "INSERT INTO \"order\" VALUES (3); INSERT INTO \"order\" VALUES (5000000000);"));
    EXPECT_EQ(database->maxIDFromTable(nsString("order").get()), 5000000000LL);
    EXPECT_EQ(database->getLastInsertedID(), 5000000000LL);

    logged([&] { EXPECT_EQ(database->maxIDFromTable(nsString("nope").get()), SQLWrapperObjC::kNoMaxID); });
    for (const char* name : kHostileTables)
        logged([&] { EXPECT_EQ(database->maxIDFromTable(nsString(name).get()), SQLWrapperObjC::kNoMaxID) << name; });
    // One column of information means that the table is still there after the refused names that
    // contain statements to drop it.
    EXPECT_TRUE(database->getInfoForTable(nsString("victim").get())->count() == 1);
}

class EncryptedDatabaseTest : public SQLWrapperObjCTest {
protected:
    // An encrypted database written by the wrapper, closed again.
    void createEncrypted(const std::string& key)
    {
        // The wrapper is released at the end of this helper, which closes the file before a test
        // reads its bytes or opens it again. A failing ASSERT here leaves just the helper, not the
        // test that called it.
        Ref<SQLWrapperObjC> database = open("secret.db", 1, &key);
        ASSERT_TRUE(database);
        EXPECT_EQ(database->key()->description(), key);
        ASSERT_TRUE(run(*database, "CREATE TABLE t(note TEXT); INSERT INTO t VALUES ('plain secret');"));
    }
};

TEST_F(EncryptedDatabaseTest, OpensOnlyWithItsKey)
{
    createEncrypted(kKey);
    const std::string bytes = fileBytes(path("secret.db"));
    // Without this the two searches below would also succeed on a missing or empty file.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("plain secret"), std::string::npos);
    // A plain SQLite file begins with this text, so its absence shows that the header is encrypted
    // along with the rows.
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);

    for (int flags : {0, 1}) {
        Ref<SQLWrapperObjC> database = open("secret.db", flags, &kKey);
        ASSERT_TRUE(database) << flags;
        EXPECT_EQ(select(*database, "SELECT note FROM t;"), (Rows{{{"note", "plain secret"}}}));
    }
    // One character short of the required 64 and one beyond it, with the same letters as the right
    // key, so that just the length can be the reason for the refusal.
    const std::string shortKey(63, 'a'), longKey(65, 'a');
    logged([&] {
        for (int flags : {0, 1}) {
            EXPECT_FALSE(open("secret.db", flags, &kOtherKey)) << flags;
            EXPECT_FALSE(open("secret.db", flags)) << flags;
            EXPECT_FALSE(open("secret.db", flags, &shortKey)) << flags;
            EXPECT_FALSE(open("secret.db", flags, &longKey)) << flags;
        }
    });
    // Half of the refused opens were read-write, and none may have changed a byte of the file.
    EXPECT_EQ(fileBytes(path("secret.db")), bytes);

    // A key of the wrong length is refused before anything is created.
    EXPECT_FALSE(open("new.db", 1, &shortKey));
    EXPECT_FALSE(std::filesystem::exists(path("new.db")));
    // A plain database does not open with a key.
    Ref<SQLWrapperObjC> plain = open("plain.db", 1);
    ASSERT_TRUE(plain);
    // SQLite leaves a new file empty until something is written. The table gives the file plain
    // content, on which an open with a key then fails.
    ASSERT_TRUE(run(*plain, "CREATE TABLE t(v);"));
    logged([&] { EXPECT_FALSE(open("plain.db", 1, &kKey)); });
}

TEST_F(EncryptedDatabaseTest, KeyWithQuotesIsPassedIntact)
{
    std::string key = "'; PRAGMA key = \"x'\"; --";
    // The text above is 24 characters long, so 40 letters are added to reach the required length.
    // The last character is therefore a 'q', and changing it to 'r' below makes a key that differs
    // in one place.
    key.resize(64, 'q');
    createEncrypted(key);
    EXPECT_EQ(fileBytes(path("secret.db")).find("plain secret"), std::string::npos);
    Ref<SQLWrapperObjC> database = open("secret.db", 0, &key);
    ASSERT_TRUE(database);
    EXPECT_EQ(select(*database, "SELECT note FROM t;"), (Rows{{{"note", "plain secret"}}}));
    std::string other = key;
    other.back() = 'r';
    logged([&] { EXPECT_FALSE(open("secret.db", 0, &other)); });
}

TEST_F(EncryptedDatabaseTest, KeyNeverReachesTheLog)
{
    SteppingClock clock(1.0);  // every query is slow, so every query is logged
    std::string log = logged([&] {
        createEncrypted(kKey);
        Ref<SQLWrapperObjC> database = open("secret.db", 1, &kKey);
        ASSERT_TRUE(database);
        EXPECT_FALSE(run(*database, "SELECT * FROM nope;"));
        EXPECT_FALSE(open("secret.db", 1, &kOtherKey));
    });
    // These three checks come first because the absence of the keys means something just when slow
    // queries, a failed query and a refused key were in fact logged.
    EXPECT_NE(log.find("Time to execute query"), std::string::npos) << log;
    EXPECT_NE(log.find("Unable to perform query, no such table"), std::string::npos) << log;
    EXPECT_NE(log.find("Unable to perform query, file is encrypted"), std::string::npos) << log;
    EXPECT_EQ(log.find(kKey), std::string::npos) << log;
    EXPECT_EQ(log.find(kOtherKey), std::string::npos) << log;
    // The key is handed to the encryption extension by a call and not as a statement, so no such
    // statement may appear in the log even though every query is logged as slow.
    EXPECT_EQ(log.find("PRAGMA"), std::string::npos) << log;
}

TEST_F(EncryptedDatabaseTest, CommandLineToolAgreesOnTheKey)
{
    // The test needs an external program, so it is skipped, not failed, on a machine without it.
    if (!toolInstalled())
        GTEST_SKIP() << "the sqlcipher command-line tool is not installed (Debian package sqlcipher)";
    createEncrypted(kKey);
    const std::string file = path("secret.db");

    ToolResult read = runTool(file, toolKey(kKey) + "SELECT note FROM t;");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "plain secret\n");
    // Run once without a key and once with the wrong one. The exit status and the output are both
    // checked, since the tool might report an error and still print rows.
    for (const std::string& prefix : {std::string(), toolKey(kOtherKey)}) {
        ToolResult refused = runTool(file, prefix + "SELECT note FROM t;");
        EXPECT_NE(refused.status, 0) << refused.output;
        EXPECT_EQ(refused.output.find("plain secret"), std::string::npos) << refused.output;
    }

    // And the other way: what the tool encrypts, the wrapper reads with the key.
    const std::string toolFile = path("tool.db");
    ToolResult written = runTool(toolFile, toolKey(kOtherKey) + "CREATE TABLE t(v); INSERT INTO t VALUES (42);");
    ASSERT_EQ(written.status, 0) << written.output;
    Ref<SQLWrapperObjC> database = open("tool.db", 0, &kOtherKey);
    ASSERT_TRUE(database);
    EXPECT_EQ(select(*database, "SELECT v FROM t;"), (Rows{{{"v", "42"}}}));
    logged([&] { EXPECT_FALSE(open("tool.db", 0, &kKey)); });
}

// The base library's wrapper on the same files: both open, key and fail
// alike.
class BothWrappersTest : public SQLWrapperObjCTest {
protected:
    static constexpr int32_t kOpenReadOnly = SQLWrapper::kOpenAtConstruction | 0x1;
    // The low bits are SQLite's own open flags, 0x2 for read-write and 0x4 for create, and 0x1
    // above is read-only. The platform wrapper's flags differ: there bit 0x1 asks for read-write,
    // so the two kinds must not be exchanged.
    static constexpr int32_t kOpenReadWriteCreate = SQLWrapper::kOpenAtConstruction | 0x6;

    BaseRef<SQLWrapper> openBase(const char* name, int32_t flags, const std::string* key = nullptr) const
    {
        // adopt takes over the reference that `new` created. Unlike the platform's factory this
        // gives an object even when the database cannot be opened, so the tests look at handle()
        // for the outcome.
        return BaseRef<SQLWrapper>::adopt(new SQLWrapper(baseString(path(name)), flags, nullptr,
                                                         key ? baseString(*key) : nullptr));
    }

    // The texts of the first column of the base wrapper's rows; nothing when
    // the query fails.
    static std::optional<std::vector<std::string>> baseSelect(SQLWrapper& database, const char* sql)
    {
        BaseArray* rows = nullptr;
        if (!database.exec(sql, &rows))
            return std::nullopt;
        std::vector<std::string> texts;
        for (BaseArray::ConstIterator it(rows); it; it.next()) {
            // Takes the first entry of each row's dictionary, so the queries given to this helper
            // select a single column that is not NULL.
            BaseDictionary::ConstIterator entry(static_cast<const BaseDictionary*>(it.object()));
            texts.push_back(textOf(static_cast<const BaseString*>(entry.object())));
        }
        return texts;
    }

    // A member of the fixture, so it is in place before the test body starts and outlives the
    // local objects of that body.
    BaseAutoreleasePool pool_;
};

// Hexadecimal keys, the form both wrappers take.
const std::string kHexKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
// It has the same length and form as kHexKey, so a refusal is due to its value.
const std::string kOtherHexKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

TEST_F(BothWrappersTest, EachOpensTheKeyedDatabaseTheOtherWrote)
{
    for (bool baseWrites : {true, false}) {
        SCOPED_TRACE(baseWrites ? "written by the base library's wrapper" : "written by the platform's wrapper");
        // Each direction has its own file, so the second round cannot open what the first one
        // wrote.
        const std::string name = baseWrites ? "base.db" : "platform.db";
        if (baseWrites) {
            BaseRef<SQLWrapper> writer = openBase(name.c_str(), kOpenReadWriteCreate, &kHexKey);
            ASSERT_TRUE(writer->handle());
            ASSERT_TRUE(writer->exec("CREATE TABLE t(note TEXT); INSERT INTO t VALUES ('shared secret');", nullptr));
        } else {
            Ref<SQLWrapperObjC> writer = open(name.c_str(), 1, &kHexKey);
            ASSERT_TRUE(writer);
            ASSERT_TRUE(run(*writer, "CREATE TABLE t(note TEXT); INSERT INTO t VALUES ('shared secret');"));
        }
        // Both writers have gone out of scope by now. The text must be unreadable in the file
        // whichever library wrote it, or the two could agree simply by leaving out the encryption.
        EXPECT_EQ(fileBytes(path(name.c_str())).find("shared secret"), std::string::npos);

        if (baseWrites) {
            Ref<SQLWrapperObjC> reader = open(name.c_str(), 0, &kHexKey);
            ASSERT_TRUE(reader);
            EXPECT_EQ(select(*reader, "SELECT note FROM t;"), (Rows{{{"note", "shared secret"}}}));
            logged([&] {
                EXPECT_FALSE(open(name.c_str(), 0, &kOtherHexKey));
                EXPECT_FALSE(open(name.c_str(), 0));
            });
        } else {
            BaseRef<SQLWrapper> reader = openBase(name.c_str(), kOpenReadOnly, &kHexKey);
            ASSERT_TRUE(reader->handle());
            EXPECT_EQ(baseSelect(*reader, "SELECT note FROM t;"), std::vector<std::string>{"shared secret"});
            EXPECT_FALSE(openBase(name.c_str(), kOpenReadOnly, &kOtherHexKey)->handle());
            // Without a key the check goes through a query, which must fail, whereas the wrong key
            // above must already leave the wrapper without a handle.
            EXPECT_EQ(baseSelect(*openBase(name.c_str(), kOpenReadOnly), "SELECT note FROM t;"), std::nullopt);
        }
    }
}

TEST_F(BothWrappersTest, BothRetryABusyDatabaseForTheSameTime)
{
    const std::string timeout = std::to_string(SQLConnection::kBusyTimeoutMilliseconds);
    // Opened first because it creates the file; the base wrapper below opens read-only and could
    // not.
    Ref<SQLWrapperObjC> platform = open("busy.db", 1);
    ASSERT_TRUE(platform);
    EXPECT_EQ(select(*platform, "PRAGMA busy_timeout;"), (Rows{{{"timeout", timeout}}}));
    BaseRef<SQLWrapper> base = openBase("busy.db", kOpenReadOnly);
    ASSERT_TRUE(base->handle());
    EXPECT_EQ(baseSelect(*base, "PRAGMA busy_timeout;"), std::vector<std::string>{timeout});
}

TEST_F(BothWrappersTest, BothFailAnOpenForTheReasonSQLiteGives)
{
    {
        Ref<SQLWrapperObjC> plain = open("plain.db", 1);
        ASSERT_TRUE(plain);
        ASSERT_TRUE(run(*plain, "CREATE TABLE t(v);"));
    }
    struct Case {
        const char* name;
        const std::string* key;
        const char* logLine;  // the platform wrapper's line, followed by SQLite's reason
    };
    const Case cases[] = {
        {"missing.db", nullptr, "Unable to open db at path "},
        {"plain.db", &kHexKey, "Unable to perform query, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the shared opening reports for the file.
        std::string reason;
        // The 0x1 is SQLite's read-only flag here, so the missing file is not created. `reason`
        // receives the text that both wrappers are expected to share.
        SQLDatabaseHandle connection = SQLConnection::open(path(c.name).c_str(), 0x1, reason);
        // The missing file fails in open() and is done. The plain file opens and accepts the key,
        // and the mismatch shows when something is first read. The key is dereferenced just in
        // this branch, so a case whose file can be opened has to supply one.
        if (connection) {
            ASSERT_TRUE(SQLConnection::useKey(connection.get(), *c.key, reason));
            ASSERT_FALSE(SQLConnection::isReadable(connection.get(), reason));
        }
        // An empty text would be found in any log, and the search for the reason below would then
        // prove nothing.
        ASSERT_FALSE(reason.empty());

        EXPECT_FALSE(openBase(c.name, kOpenReadOnly, c.key)->handle());
        const std::string log = logged([&] { EXPECT_FALSE(open(c.name, 0, c.key)); });
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        EXPECT_NE(log.find(reason), std::string::npos) << log;
    }
    EXPECT_FALSE(std::filesystem::exists(path("missing.db")));
}

}  // namespace
