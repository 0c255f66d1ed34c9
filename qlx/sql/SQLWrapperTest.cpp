/*
 * Exercises SQLWrapper against real database files, each test starting from a fixture that owns a
 * temporary folder and the autorelease pool for what the queries hand out. A test builds wrappers
 * through `make`, drives them with typed arguments through `query` and `insertFix`, and reads
 * results back as plain maps through `rowsOf`. State the wrapper does not report itself is read
 * from SQLite, by walking the statements still prepared on its handle or by writing from a second
 * connection that a leftover lock would block. The encrypted tests derive from the same fixture
 * and begin with a keyed file already written and closed.
 */
#include "qlx/sql/SQLWrapper.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/StandardStreamCapture.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLFunctionArguments.h"
#include "qlx/sql/SQLTestSupport.h"

namespace {

using sqltest::pathExists;
using sqltest::readFile;
using sqltest::runTool;
using sqltest::toolInstalled;
using sqltest::toolKey;
using sqltest::writeFile;
using Row = std::map<std::string, std::string>;
using Rows = std::vector<Row>;

// These have the values of SQLite's own open flags: read-write-create 0x6 is read-write 0x2 plus
// create 0x4. The kOpen, kLockable and kCache bits are the wrapper's and are combined with them in
// the same argument.
constexpr int32_t kReadOnly = 0x1;
constexpr int32_t kReadWrite = 0x2;
constexpr int32_t kReadWriteCreate = 0x6;
constexpr int32_t kOpen = SQLWrapper::kOpenAtConstruction;
constexpr int32_t kLockable = SQLWrapper::kLockable;
constexpr int32_t kCache = SQLWrapper::kStatementCache;

// `id` is SQLite's rowid, so inserts that leave it out are numbered 1, 2, 3 in an empty table,
// which many expectations rely on. The column types matter too: REAL turns a stored 2 into 2.0,
// and INTEGER turns an integral double into an integer.
const char* const kSchema =
    "BEGIN;"
    "CREATE TABLE fixes(id INTEGER PRIMARY KEY, name TEXT, altitude REAL, count INTEGER);"
    "CREATE INDEX fixes_name ON fixes(name);"
    "COMMIT;";

// Both are 64 hexadecimal digits. The second half of kKey repeats the first in upper case, so a
// key of mixed case has to be accepted.
const std::string kKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
const std::string kOtherKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// Turns an array of row dictionaries into maps that can be compared with ==. The order of the rows
// counts, the order of the columns does not, and a NULL column shows as a missing entry rather
// than an empty text. The array may hold nothing but dictionaries, since its elements are cast
// without a check.
Rows rowsOf(const BaseArray* array)
{
    Rows rows;
    for (BaseArray::ConstIterator it(array); it; it.next()) {
        Row row;
        for (BaseDictionary::ConstIterator entry(static_cast<const BaseDictionary*>(it.object())); entry;
             entry.next()) {
            EXPECT_STREQ(entry.object()->className(), "BaseString");
            row[textOf(entry.key())] = textOf(static_cast<const BaseString*>(entry.object()));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The statements prepared on a connection and not yet finalized.
int preparedStatements(sqlite3* database)
{
    int count = 0;
    // A null statement asks SQLite for the connection's first one; each further call goes on from
    // the statement given and returns null after the last. Cached statements stay prepared between
    // queries, so the count tells how many entries the cache holds.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(database, nullptr); statement;
         statement = sqlite3_next_stmt(database, statement))
        ++count;
    return count;
}

// Passes the list as the pointer and count that `SQLWrapper::query` takes. In the format, letters
// before the colon describe inputs and those after it outputs, in the order of the arguments:
// "T:L" sends one text and receives one 64-bit integer. An output made with `into` writes straight
// into the caller's variable, which has to outlive the call.
bool query(SQLWrapper& database, const char* sql, const char* format, std::vector<SQLTypedArgument> arguments = {})
{
    return database.query(sql, format, arguments.data(), static_cast<uint32_t>(arguments.size()));
}

// Text and format are the same at each call, so with the cache on any number of these inserts
// share one prepared statement.
bool insertFix(SQLWrapper& database, const char* name, double altitude, int64_t count)
{
    return query(database, "INSERT INTO fixes(name, altitude, count) VALUES(?, ?, ?)", "TFL",
                 {SQLTypedArgument::cString(name), SQLTypedArgument::real(altitude), SQLTypedArgument::int64(count)});
}

// Compares addresses without looking into `wanted`, so it can be asked about a statement that may
// already have been finalized.
bool isPrepared(sqlite3* database, sqlite3_stmt* wanted)
{
    for (sqlite3_stmt* statement = sqlite3_next_stmt(database, nullptr); statement;
         statement = sqlite3_next_stmt(database, statement)) {
        if (statement == wanted)
            return true;
    }
    return false;
}

// A new pool-owned [name, number] array.
BaseArray* pair(const char* name, long long number)
{
    auto* array = new (0) BaseArray();
    array->addObject(baseString(name));
    array->addObject(new (0) BaseNumber(number));
    return array;
}

// GoogleTest builds a new fixture object for each test, so file names such as "fixes.db" can be
// used again without one test seeing another's data.
class SQLWrapperTest : public testing::Test {
protected:
    // The reference made by `new` passes to the returned BaseRef. Some tests drop that result at
    // once: constructing the wrapper is enough to create the file and run the script, even without
    // kOpen.
    BaseRef<SQLWrapper> make(const char* name, int32_t flags, const char* creationSQL = kSchema,
                             const std::string* key = nullptr) const
    {
        return adoptRef(new SQLWrapper(baseString(path(name)), flags, creationSQL, key ? baseString(*key) : nullptr));
    }
    std::string path(const char* name) const { return folder_.file(name); }

    BaseAutoreleasePool pool_;  // the caller's pool around each query's own

private:
    TemporaryFolder folder_;
};

TEST_F(SQLWrapperTest, CreationScriptRunsOnlyForANewFile)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    ASSERT_TRUE(insertFix(*database, "ALPHA", 1200.5, 3));
    EXPECT_EQ(database->lastInsertRowId(), 1);
    database->close();
    // Row id 1 was the answer just before the close; a closed database answers -1, which is no id
    // that SQLite hands out here.
    EXPECT_EQ(database->lastInsertRowId(), -1);

    // An existing file is not given the script again.
    BaseRef<SQLWrapper> again = make("fixes.db", kOpen | kReadWrite, "CREATE TABLE other(x);");
    EXPECT_EQ(again->countRows(baseString("fixes"), nullptr), 1);
    // The read fails because the table named in the second script was not created.
    EXPECT_FALSE(again->exec("SELECT x FROM other;", nullptr));

    // A script that fails leaves no file behind, so the next one runs anew.
    make("broken.db", kReadWriteCreate, "BEGIN; CREATE TABLE a(x); CREATE TABLE a(x); COMMIT;");
    EXPECT_FALSE(pathExists(path("broken.db")));
    BaseRef<SQLWrapper> mended = make("broken.db", kOpen | kReadWriteCreate, "CREATE TABLE a(x);");
    EXPECT_EQ(mended->countRows(baseString("a"), nullptr), 0);
    // `countRows` gives 0 for an empty table and for a failure alike, so the insert is what proves
    // that the table exists.
    EXPECT_TRUE(mended->exec("INSERT INTO a VALUES(1);", nullptr));

    // Without the open bit the wrapper waits for `open`.
    BaseRef<SQLWrapper> later = make("fixes.db", kReadOnly, nullptr);
    // This 0 means closed, not empty: the same call gives 1 once `open` has succeeded.
    EXPECT_EQ(later->countRows(baseString("fixes"), nullptr), 0);
    ASSERT_TRUE(later->open());
    EXPECT_EQ(later->countRows(baseString("fixes"), nullptr), 1);
    EXPECT_FALSE(insertFix(*later, "BRAVO", 0, 0));  // read-only
}

TEST_F(SQLWrapperTest, AMissingOrCorruptFileFailsCleanly)
{
    BaseRef<SQLWrapper> missing = make("missing.db", kOpen | kReadOnly, nullptr);
    // The open at construction has already failed, and asking again has to fail too. Read-only
    // carries no create bit, so SQLite must not make the file, which the last check on this
    // wrapper confirms.
    EXPECT_FALSE(missing->open());
    EXPECT_EQ(missing->lastInsertRowId(), -1);
    // A value no query here would deliver, so that finding it afterwards proves the output was not
    // written.
    int64_t count = -5;
    EXPECT_FALSE(query(*missing, "SELECT 1", ":L", {SQLTypedArgument::into(&count)}));
    EXPECT_EQ(count, -5);
    EXPECT_FALSE(missing->exec("SELECT 1", nullptr));
    EXPECT_EQ(missing->countRows(baseString("fixes"), nullptr), 0);
    // A failed select gives null, unlike a select without matches, where an array comes back.
    // Callers can tell the two apart here but not with `countRows`.
    EXPECT_EQ(missing->selectAll(baseString("fixes"), nullptr), nullptr);
    EXPECT_FALSE(missing->deleteAllFromTable("fixes"));
    EXPECT_FALSE(pathExists(path("missing.db")));

    // The bytes run 3, 10, 17 and so on, so the file does not start with the text "SQLite format
    // 3" that marks a plain database, and SQLite refuses it.
    std::string garbage(8192, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 7 + 3);
    writeFile(path("corrupt.db"), garbage);
    BaseRef<SQLWrapper> corrupt = make("corrupt.db", kOpen | kReadWriteCreate | kCache);
    EXPECT_FALSE(query(*corrupt, "SELECT count(*) FROM sqlite_master", ":L", {SQLTypedArgument::into(&count)}));
    EXPECT_FALSE(insertFix(*corrupt, "ALPHA", 1, 1));
    EXPECT_FALSE(corrupt->exec("CREATE TABLE t(x);", nullptr));
    EXPECT_EQ(corrupt->countRows(baseString("fixes"), nullptr), 0);
    EXPECT_EQ(corrupt->selectAll(baseString("fixes"), nullptr), nullptr);
    EXPECT_FALSE(corrupt->deleteAllFromTable("fixes"));
    // The cache is on, yet none of the failed statements may stay in it.
    EXPECT_EQ(preparedStatements(corrupt->handle()), 0);
    // Though opened for writing and with a creation script at hand, the wrapper must leave a file
    // it cannot read as it was, byte for byte.
    EXPECT_EQ(readFile(path("corrupt.db")), garbage);

    // Resetting gives an empty, usable database.
    ASSERT_TRUE(corrupt->resetDatabase());
    // The schema has to be given by hand: resetting does not run the creation script. Had it done
    // so, CREATE TABLE would fail here because the table existed.
    EXPECT_TRUE(corrupt->exec(kSchema, nullptr));
    EXPECT_TRUE(insertFix(*corrupt, "ALPHA", 1, 1));
    EXPECT_EQ(corrupt->countRows(baseString("fixes"), nullptr), 1);
}

TEST_F(SQLWrapperTest, TypedArgumentsGoInAndComeOut)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    // 2^40 is 1099511627776, too large for 32 bits yet exact in a double, so a value cut short on
    // its way in or out shows at once.
    const double twoTo40 = std::ldexp(1.0, 40);
    ASSERT_TRUE(query(*database, "INSERT INTO fixes(name, altitude, count) VALUES(?, ?, ?)", "tFA",
                      {SQLTypedArgument::objectValue(baseString("ALPHA")), SQLTypedArgument::real(twoTo40),
                       SQLTypedArgument::real(twoTo40)}));
    // The lower-case "t" lets a null object through, which is stored as NULL. This row, with id 2,
    // serves the NULL checks further down.
    ASSERT_TRUE(query(*database, "INSERT INTO fixes(name, altitude, count) VALUES(?, ?, ?)", "tBL",
                      {SQLTypedArgument::objectValue(nullptr), SQLTypedArgument::boolean(true),
                       SQLTypedArgument::int64(int64_t {1} << 40)}));

    int32_t asInt = 0;
    int64_t asInt64 = 0;
    double asDouble = 0;
    bool asBool = false;
    BaseObject* asObject = nullptr;
    // Two "F" outputs share `asDouble`, one for altitude and one for count. Both columns hold
    // 2^40, so the value checked is right whichever of them was written last, though it speaks for
    // that one alone.
    ASSERT_TRUE(query(*database, "SELECT altitude, count, count, altitude, name FROM fixes WHERE id=?", "L:FLFBT",
                      {SQLTypedArgument::int64(1), SQLTypedArgument::into(&asDouble),
                       SQLTypedArgument::into(&asInt64), SQLTypedArgument::into(&asDouble),
                       SQLTypedArgument::into(&asBool), SQLTypedArgument::into(&asObject)}));
    // 2^40 keeps its value as a double, whichever letter bound it.
    EXPECT_EQ(asDouble, twoTo40);
    EXPECT_EQ(asInt64, int64_t {1} << 40);
    EXPECT_TRUE(asBool);
    EXPECT_EQ(textOf(static_cast<BaseString*>(asObject)), "ALPHA");
    BaseArray* rows = nullptr;
    ASSERT_TRUE(database->exec("SELECT altitude, count FROM fixes WHERE id=1", &rows));
    // The column of integer affinity stores the integral double as an integer.
    EXPECT_EQ(rowsOf(rows), (Rows {{{"altitude", "1099511627776.0"}, {"count", "1099511627776"}}}));

    // NULL into numbers as NaN would go, into objects as BaseNull; only with
    // a lower-case letter.
    ASSERT_TRUE(query(*database, "SELECT name, name, name, count FROM fixes WHERE id=2", ":tttI",
                      {SQLTypedArgument::into(&asDouble), SQLTypedArgument::into(&asObject),
                       SQLTypedArgument::into(&asInt), SQLTypedArgument::into(&asInt64)}));
    EXPECT_TRUE(std::isnan(asDouble));
    EXPECT_EQ(asObject, BaseNull::null());
    EXPECT_EQ(asInt, 0);
    // The variable still held 2^40 from the first query, so the 0 also proves that it was written.
    EXPECT_EQ(asInt64, 0);  // "I" keeps 32 bits of 2^40
    // Same row and column as before, but the upper-case letter does not accept NULL.
    EXPECT_FALSE(query(*database, "SELECT name FROM fixes WHERE id=2", ":T", {SQLTypedArgument::into(&asObject)}));

    // A value of another type for a number fails.
    asInt = 77;
    EXPECT_FALSE(query(*database, "SELECT name FROM fixes WHERE id=1", ":T", {SQLTypedArgument::into(&asInt)}));
    EXPECT_EQ(asInt, 77);
    // Here the input is at fault: "T" asks for a text and is given an integer, so the query fails
    // although a row with id 1 exists.
    EXPECT_FALSE(query(*database, "SELECT name FROM fixes WHERE id=?", "T:T",
                       {SQLTypedArgument::int64(1), SQLTypedArgument::into(&asObject)}));
}

TEST_F(SQLWrapperTest, OutputsWithoutAValueFailAndStayUntouched)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    ASSERT_TRUE(database->exec("CREATE TABLE general(version REAL);", nullptr));
    double version = -1;
    // The table is empty, so no row arrives to fill the output. Success therefore means that each
    // single output was given a value, not merely that the SQL ran.
    EXPECT_FALSE(query(*database, "SELECT version FROM general", ":F", {SQLTypedArgument::into(&version)}));
    EXPECT_EQ(version, -1);
    // A container handed in stays empty and the query succeeds.
    auto* rows = new (0) BaseArray();
    // The outer brackets stand for the array passed in, the repeated inner group for its rows, and
    // "a*" for as many columns as a row has. Repetition may happen zero times, which is why an
    // empty table is no failure here.
    EXPECT_TRUE(query(*database, "SELECT * FROM general", ":[[a*]*]", {SQLTypedArgument::objectValue(rows)}));
    EXPECT_EQ(rows->count(), 0u);

    ASSERT_TRUE(database->exec("INSERT INTO general VALUES(2.5);", nullptr));
    EXPECT_TRUE(query(*database, "SELECT version FROM general", ":F", {SQLTypedArgument::into(&version)}));
    EXPECT_EQ(version, 2.5);
    // A second row finds the output taken: false, the first row delivered.
    ASSERT_TRUE(database->exec("INSERT INTO general VALUES(3.5);", nullptr));
    // Set back to -1 so that the 2.5 checked below must come from this query. ORDER BY settles
    // which of 2.5 and 3.5 is the first row.
    version = -1;
    EXPECT_FALSE(query(*database, "SELECT version FROM general ORDER BY version", ":F",
                       {SQLTypedArgument::into(&version)}));
    EXPECT_EQ(version, 2.5);
    // Rows without an output format fail.
    EXPECT_FALSE(query(*database, "SELECT version FROM general", nullptr));
    // An UPDATE yields no rows, so it needs no output format; the null format above fails because
    // of the rows, not by itself.
    EXPECT_TRUE(query(*database, "UPDATE general SET version = version + 1", nullptr));

    database->close();
    version = -1;
    EXPECT_FALSE(query(*database, "SELECT 1", ":F", {SQLTypedArgument::into(&version)}));
    EXPECT_EQ(version, -1);
}

TEST_F(SQLWrapperTest, RepeatedStatementsTakeTheNextInputsUntilTheyRunOut)
{
    // The same steps run without and with the statement cache, each in a file of its own, and have
    // to give the same results.
    for (int32_t flags : {kOpen | kReadWriteCreate, kOpen | kReadWriteCreate | kCache}) {
        SCOPED_TRACE(flags);
        BaseRef<SQLWrapper> database = make(flags & kCache ? "cached.db" : "plain.db", flags);
        // The repeating top-level group takes the next slot for each run of the
        // statement.
        const char* insert = "DELETE FROM fixes; INSERT INTO fixes(name, count) VALUES(?, ?);*";
        for (int run = 0; run < 2; ++run) {  // the second run reuses a cached entry
            // The DELETE takes no input, then the INSERT marked with ";*" runs once for each of
            // the three pairs and stops, successfully, when no slot is left. Since the table was
            // just emptied, the ids start at 1 again in both runs.
            EXPECT_TRUE(query(*database, insert, "[TL]*",
                              {SQLTypedArgument::objectValue(pair("A", 1)), SQLTypedArgument::objectValue(pair("B", 2)),
                               SQLTypedArgument::objectValue(pair("C", run))}));
            // The second argument becomes the WHERE condition, so "1" accepts every row and the
            // ORDER BY rides along behind it.
            BaseArray* rows = database->selectAll(baseString("fixes"), baseString("1 ORDER BY name"));
            ASSERT_NE(rows, nullptr);
            // The last count is the loop variable, 0 and then 1, so values left bound from the
            // first run would be noticed in the second.
            EXPECT_EQ(rowsOf(rows), (Rows {{{"id", "1"}, {"name", "A"}, {"count", "1"}},
                                           {{"id", "2"}, {"name", "B"}, {"count", "2"}},
                                           {{"id", "3"}, {"name", "C"}, {"count", std::to_string(run)}}}));
        }

        // Rows from an array of arrays; none at all is still a success.
        auto* fixes = new (0) BaseArray();
        // The counts are the character codes, 68 for 'D' and 69 for 'E'; the query for count = 69
        // below looks for the second.
        fixes->addObject(pair("D", 'D'));
        fixes->addObject(pair("E", 'E'));
        // Here a single argument carries all the rows. Its array has two inner arrays, so the
        // statement runs twice; with the empty array that follows it does not run at all.
        EXPECT_TRUE(query(*database, "INSERT INTO fixes(name, count) VALUES(?, ?);*", "[[TL]*]",
                          {SQLTypedArgument::objectValue(fixes)}));
        EXPECT_TRUE(query(*database, "INSERT INTO fixes(name, count) VALUES(?, ?);*", "[[TL]*]",
                          {SQLTypedArgument::objectValue(new (0) BaseArray())}));
        // Three rows from the loop above, two from the array and none from the empty one.
        EXPECT_EQ(database->countRows(baseString("fixes"), nullptr), 5);
        EXPECT_EQ(database->countRows(baseString("fixes"), baseString("count = 69")), 1);
        // A statement that is not repeated fails when its inputs run out.
        EXPECT_FALSE(query(*database, "INSERT INTO fixes(name, count) VALUES(?, ?)", "TL",
                           {SQLTypedArgument::cString("F")}));
    }
}

TEST_F(SQLWrapperTest, CachedStatementsAreReusedAndFailuresAreNot)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate | kCache);
    sqlite3* handle = database->handle();
    ASSERT_TRUE(insertFix(*database, "ALPHA", 100, 1));
    ASSERT_TRUE(insertFix(*database, "BRAVO", 200, 2));
    ASSERT_EQ(preparedStatements(handle), 1);
    // With exactly one statement prepared, the first one SQLite names is the insert. It is kept to
    // be recognised after the cache has seen other traffic.
    sqlite3_stmt* insert = sqlite3_next_stmt(handle, nullptr);

    int64_t count = 0;
    // Two runs with different names add one entry, not two, and the second must deliver BRAVO's
    // count instead of the first result.
    for (const char* name : {"ALPHA", "BRAVO"})
        ASSERT_TRUE(query(*database, "SELECT count FROM fixes WHERE name=?", "T:L",
                          {SQLTypedArgument::cString(name), SQLTypedArgument::into(&count)}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(preparedStatements(handle), 2);
    // The same text with another format is another entry.
    BaseObject* object = nullptr;
    ASSERT_TRUE(query(*database, "SELECT count FROM fixes WHERE name=?", "T:A",
                      {SQLTypedArgument::cString("ALPHA"), SQLTypedArgument::into(&object)}));
    EXPECT_EQ(preparedStatements(handle), 3);

    // Eight arguments or more are never cached.
    std::vector<SQLTypedArgument> eight(7, SQLTypedArgument::int64(1));
    // Seven inputs and one output make eight arguments. The seven ones add up to 7, so the query
    // works in full while the number of prepared statements stays at 3.
    eight.push_back(SQLTypedArgument::into(&count));
    ASSERT_TRUE(query(*database, "SELECT ?+?+?+?+?+?+?", "LLLLLLL:L", eight));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(preparedStatements(handle), 3);

    // A text that fails to prepare leaves nothing behind, also when an
    // earlier statement of it was prepared and ran.
    EXPECT_FALSE(query(*database, "SELECT nope FROM fixes", ":L", {SQLTypedArgument::into(&count)}));
    EXPECT_FALSE(query(*database, "UPDATE fixes SET count = 9 WHERE id = 1; SELECT FROM;", nullptr));
    EXPECT_EQ(preparedStatements(handle), 3);
    // The UPDATE before the broken statement did take effect. Without a BEGIN each statement
    // commits on its own, so a later failure in the same text does not undo it.
    EXPECT_EQ(database->countRows(baseString("fixes"), baseString("count = 9")), 1);
    // The new column makes the text that failed above valid. Its success shows that the earlier
    // failure was not remembered, and existing rows read the default 5.
    ASSERT_TRUE(database->exec("ALTER TABLE fixes ADD COLUMN nope INTEGER DEFAULT 5;", nullptr));
    EXPECT_TRUE(query(*database, "SELECT nope FROM fixes WHERE id = 1", ":L", {SQLTypedArgument::into(&count)}));
    EXPECT_EQ(count, 5);
    // The insert is still the one prepared first.
    const int prepared = preparedStatements(handle);
    ASSERT_TRUE(insertFix(*database, "CHARLIE", 300, 3));
    EXPECT_EQ(preparedStatements(handle), prepared);
    // The count alone would miss a statement finalized and replaced by a new one, so the pointer
    // kept from the start is looked for as well.
    EXPECT_TRUE(isPrepared(handle, insert));

    database->clearStatementCache();
    EXPECT_EQ(preparedStatements(handle), 0);
    // Clearing empties the cache without turning it off: the next insert is prepared afresh and
    // kept.
    ASSERT_TRUE(insertFix(*database, "DELTA", 400, 4));
    EXPECT_EQ(preparedStatements(handle), 1);
    // Closes with one statement still in the cache; afterwards there is no handle left to ask.
    database->close();
    EXPECT_EQ(database->handle(), nullptr);
}

TEST_F(SQLWrapperTest, TheCacheFollowsTheFlagsOnlyWhileOpen)
{
    // The cache bit counts only for a database opened at construction.
    BaseRef<SQLWrapper> database = make("fixes.db", kReadWriteCreate | kCache);
    // Opened later through `open`, the database starts without a cache in spite of the bit, so the
    // insert below leaves nothing prepared.
    ASSERT_TRUE(database->open());
    ASSERT_TRUE(insertFix(*database, "ALPHA", 1, 1));
    EXPECT_EQ(preparedStatements(database->handle()), 0);
    database->setStatementCacheEnabled(true);
    ASSERT_TRUE(insertFix(*database, "BRAVO", 2, 2));
    EXPECT_EQ(preparedStatements(database->handle()), 1);

    BaseRef<SQLWrapper> closed = make("fixes.db", kReadWrite, nullptr);
    // Switching the cache on has no effect on a closed wrapper and is not remembered for the
    // following `open`. The call has to come after the database is open, as it does above.
    closed->setStatementCacheEnabled(true);
    ASSERT_TRUE(closed->open());
    // The first wrapper is still open on this file with its insert cached. A finished statement
    // holds no lock, so this connection can write.
    ASSERT_TRUE(insertFix(*closed, "CHARLIE", 3, 3));
    EXPECT_EQ(preparedStatements(closed->handle()), 0);
}

TEST_F(SQLWrapperTest, AFailedStatementLeavesNoLockOrTransactionBehind)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate | kCache);
    ASSERT_TRUE(insertFix(*database, "ALPHA", 1, 1));
    ASSERT_TRUE(insertFix(*database, "BRAVO", 2, 2));
    // A second connection to the same file. It can write only while the wrapper holds no lock,
    // which makes its inserts the probe for locks left behind.
    SQLDatabaseHandle other = sqltest::openDatabase(path("fixes.db"));

    // A cached statement stopped at its second row keeps no read lock.
    double altitude = 0;
    EXPECT_FALSE(query(*database, "SELECT altitude FROM fixes ORDER BY id", ":F", {SQLTypedArgument::into(&altitude)}));
    // The insert and the select. The select stays cached although its query failed, so it must
    // have been reset rather than finalized, which is what ends its read.
    EXPECT_EQ(preparedStatements(database->handle()), 2);
    EXPECT_TRUE(sqltest::run(other.get(), "INSERT INTO fixes(name) VALUES('OTHER');"));

    // A script that fails after its BEGIN is rolled back.
    for (bool useExec : {true, false}) {
        SCOPED_TRACE(useExec);
        // BEGIN and the insert succeed before the missing table stops the script, so COMMIT is not
        // reached. If the transaction stayed open, 'HALF' would be visible on this connection and
        // the other one could not write.
        const char* script = "BEGIN; INSERT INTO fixes(name) VALUES('HALF'); SELECT * FROM missing; COMMIT;";
        EXPECT_FALSE(useExec ? database->exec(script, nullptr) : query(*database, script, ":[[a*]*]",
                                                                          {SQLTypedArgument::objectValue(
                                                                              new (0) BaseArray())}));
        EXPECT_EQ(database->countRows(baseString("fixes"), baseString("name = 'HALF'")), 0);
        EXPECT_TRUE(sqltest::run(other.get(), "INSERT INTO fixes(name) VALUES('OTHER');"));
    }
    // A transaction of the caller's own stays the caller's.
    ASSERT_TRUE(database->exec("BEGIN;", nullptr));
    EXPECT_FALSE(database->exec("SELECT * FROM missing;", nullptr));
    // COMMIT is an error when no transaction is active, so its success proves that the failed
    // `exec` before it did not roll back the one the caller began.
    EXPECT_TRUE(database->exec("INSERT INTO fixes(name) VALUES('MINE'); COMMIT;", nullptr));
    // ALPHA and BRAVO, three times OTHER (once before the loop and once in each pass) and MINE
    // make 6; neither 'HALF' is among them.
    EXPECT_EQ(database->countRows(baseString("fixes"), nullptr), 6);
}

TEST_F(SQLWrapperTest, ExecGivesRowsOfTexts)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    ASSERT_TRUE(insertFix(*database, "ALPHA", 1.5, 1));
    // Leaves name and count NULL, so the row read back has altitude alone, as "2.0" from the REAL
    // column.
    ASSERT_TRUE(database->exec("INSERT INTO fixes(altitude) VALUES(2);", nullptr));

    auto* mine = new (0) BaseArray();
    mine->addObject(baseString("kept"));
    BaseArray* target = mine;
    ASSERT_TRUE(database->exec("SELECT name, altitude, count FROM fixes ORDER BY id", &target));
    EXPECT_EQ(target, mine);
    // The rows are added behind what the array already holds: one kept text plus two rows.
    ASSERT_EQ(mine->count(), 3u);
    // The text has to go before `rowsOf`, which takes each element for a dictionary.
    mine->removeObjectAtIndex(0);
    EXPECT_EQ(rowsOf(mine), (Rows {{{"name", "ALPHA"}, {"altitude", "1.5"}, {"count", "1"}}, {{"altitude", "2.0"}}}));

    // Without an array the wrapper's own is handed out, emptied by the next exec.
    BaseArray* own = nullptr;
    // The rows of both statements end up in one array in the order they ran, although their
    // columns differ.
    ASSERT_TRUE(database->exec("SELECT max(id) FROM fixes; SELECT 'x' AS a, 'y' AS b;", &own));
    EXPECT_EQ(rowsOf(own), (Rows {{{"max(id)", "2"}}, {{"a", "x"}, {"b", "y"}}}));
    BaseArray* previous = own;
    ASSERT_TRUE(database->exec("SELECT 2 AS two;", &own));
    EXPECT_EQ(own, previous);
    EXPECT_EQ(rowsOf(own), (Rows {{{"two", "2"}}}));
    // No array is asked for, but the wrapper's own is used all the same: it is emptied, takes the
    // row of the first statement and keeps it when the second fails.
    EXPECT_FALSE(database->exec("SELECT 1; SELECT * FROM missing;", nullptr));
    EXPECT_EQ(rowsOf(own), (Rows {{{"1", "1"}}}));
    // `selectAll` hands out that same array, so a result is good only until the next such call on
    // this wrapper. Code that needs it longer must copy the rows or pass `exec` an array of its
    // own.
    EXPECT_EQ(database->selectAll(baseString("fixes"), baseString("altitude > 1.6")), own);
    EXPECT_EQ(rowsOf(own), (Rows {{{"id", "2"}, {"altitude", "2.0"}}}));
}

TEST_F(SQLWrapperTest, DefinedFunctionsAnswerInTheConnectionsSQLUntilItCloses)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    // Each stored function captures a copy of this pointer, so its use count tells how many
    // definitions are still alive.
    auto held = std::make_shared<int>(0);
    ASSERT_TRUE(database->defineFunction("halfOf", 1, [held](const SQLFunctionArguments& arguments) {
        return arguments.realAt(0) / 2;
    }));
    // Integers come whole: a double would lose the low bits of this one.
    ASSERT_TRUE(database->defineFunction("lowBits", 1, [](const SQLFunctionArguments& arguments) {
        // The argument below is 2^62 + 7. Doubles of that size lie 1024 apart, so going through
        // one would give 2^62 and low bits of 0 instead of 7.
        return static_cast<double>(arguments.integerAt(0) & 0xFFFF);
    }));
    // An argument count of -1 accepts any number of arguments. The function reads one place past
    // the last: for (1, 2, 3) it gives 3 * 1000 + 0.
    ASSERT_TRUE(database->defineFunction("arguments", -1, [](const SQLFunctionArguments& arguments) {
        return arguments.count() * 1000.0 + arguments.realAt(arguments.count());
    }));
    double half = 0, low = 0, counted = 0;
    ASSERT_TRUE(query(*database, "SELECT halfOf(?), lowBits(?), arguments(1, 2, 3)", "FL:FFF",
                      {SQLTypedArgument::real(5), SQLTypedArgument::int64((int64_t {1} << 62) + 7),
                       SQLTypedArgument::into(&half), SQLTypedArgument::into(&low), SQLTypedArgument::into(&counted)}));
    EXPECT_EQ(half, 2.5);
    EXPECT_EQ(low, 7);
    EXPECT_EQ(counted, 3000) << "an index past the count reads 0";
    EXPECT_FALSE(database->exec("SELECT halfOf(1, 2);", nullptr)) << "the wrong number of arguments";

    // A new definition replaces the old one, which is let go, as are all at the close.
    EXPECT_EQ(held.use_count(), 2);
    // The new function captures `held` as well. A count of 2 afterwards, not 3, shows that the old
    // definition was released.
    ASSERT_TRUE(database->defineFunction("halfOf", 1, [held](const SQLFunctionArguments&) { return -1.0; }));
    ASSERT_TRUE(query(*database, "SELECT halfOf(8)", ":F", {SQLTypedArgument::into(&half)}));
    EXPECT_EQ(half, -1);
    EXPECT_EQ(held.use_count(), 2);
    database->close();
    // Just the test's own pointer is left, so closing has destroyed the stored function.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(database->defineFunction("halfOf", 1, [](const SQLFunctionArguments&) { return 0.0; }));
    // Opening again makes a new connection, and functions are not carried over to it; a caller has
    // to define them again after each `open`.
    ASSERT_TRUE(database->open());
    EXPECT_FALSE(database->exec("SELECT halfOf(1);", nullptr)) << "gone with the connection";
}

TEST_F(SQLWrapperTest, ACopyReplacesTheTargetWholeOrNotAtAll)
{
    BaseRef<SQLWrapper> source = make("source.db", kOpen | kReadWriteCreate);
    ASSERT_TRUE(insertFix(*source, "ALPHA", 1, 1));
    const char* other = "CREATE TABLE other(x); INSERT INTO other VALUES(1);";
    BaseRef<SQLWrapper> target = make("target.db", kOpen | kReadWriteCreate | kCache, other);
    // Reads the old table first, so the target has already used its old schema when the copy
    // replaces it.
    ASSERT_TRUE(target->exec("SELECT x FROM other;", nullptr));

    ASSERT_TRUE(source->copyInto(target.get()));
    EXPECT_EQ(target->countRows(baseString("fixes"), nullptr), 1);
    // The old table is gone: a copy replaces the contents and does not merge the two databases.
    EXPECT_FALSE(target->exec("SELECT x FROM other;", nullptr));
    EXPECT_EQ(source->countRows(baseString("fixes"), nullptr), 1);

    // A target that cannot be written keeps what it had.
    make("kept.db", kReadWriteCreate, other);
    BaseRef<SQLWrapper> readOnly = make("kept.db", kOpen | kReadOnly, nullptr);
    EXPECT_FALSE(source->copyInto(readOnly.get()));
    EXPECT_EQ(readOnly->countRows(baseString("other"), nullptr), 1);
    EXPECT_EQ(readOnly->countRows(baseString("fixes"), nullptr), 0);

    // A copy needs two different wrappers, both open. The cases go through the source itself,
    // null, a closed target and finally a closed source with the target open again.
    EXPECT_FALSE(source->copyInto(source.get()));
    EXPECT_FALSE(source->copyInto(nullptr));
    target->close();
    EXPECT_FALSE(source->copyInto(target.get()));
    source->close();
    ASSERT_TRUE(target->open());
    EXPECT_FALSE(source->copyInto(target.get()));
    // The row is the one from the first, successful copy, so the refused attempts since then have
    // not touched the target.
    EXPECT_EQ(target->countRows(baseString("fixes"), nullptr), 1);
}

TEST_F(SQLWrapperTest, BoundExecTakesValuesLiterallyAndGivesRowsOfTexts)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    ASSERT_TRUE(insertFix(*database, "O'HARE", 1.5, 1));
    ASSERT_TRUE(insertFix(*database, "ALPHA", 2.5, 2));
    ASSERT_TRUE(database->exec("INSERT INTO fixes(altitude) VALUES(3);", nullptr));

    // Parameters are bound to the question marks in order. The two numbers are made from a double
    // and an integer, so both kinds are tried, and the apostrophe in the name needs no doubling.
    auto* parameters = new (0) BaseArray();
    parameters->addObject(baseString("O'HARE"));
    parameters->addObject(new (0) BaseNumber(1.0));
    parameters->addObject(new (0) BaseNumber(1LL));
    auto* rows = new (0) BaseArray();
    ASSERT_TRUE(database->execBound("SELECT name, count FROM fixes WHERE name=? AND altitude>? AND count=?;",
                                    parameters, rows));
    EXPECT_EQ(rowsOf(rows), (Rows {{{"name", "O'HARE"}, {"count", "1"}}}));

    // A text that would end the statement is only a value; NULL binds and
    // leaves the column out of the row.
    auto* hostile = new (0) BaseArray();
    hostile->addObject(baseString("x' OR '1'='1"));
    // Emptied by hand so that the count of 0 below speaks for this query alone.
    rows->removeAllObjects();
    ASSERT_TRUE(database->execBound("SELECT name FROM fixes WHERE name=?", hostile, rows));
    EXPECT_EQ(rows->count(), 0u);
    auto* none = new (0) BaseArray();
    none->addObject(BaseNull::null());
    // The row with altitude 3 has no name, so both columns are NULL. The result is one row without
    // entries, which is not the same as no row.
    ASSERT_TRUE(database->execBound("SELECT ? AS a, name FROM fixes WHERE altitude=3", none, rows));
    EXPECT_EQ(rowsOf(rows), (Rows {Row {}}));

    // Wrong counts, two statements or a value of no bindable class fail.
    EXPECT_FALSE(database->execBound("SELECT name FROM fixes WHERE name=? AND count=?", hostile, nullptr));
    EXPECT_FALSE(database->execBound("SELECT 1; DELETE FROM fixes;", nullptr, nullptr));
    // All three rows are still there, so the DELETE behind the first statement did not run.
    EXPECT_EQ(database->countRows(baseString("fixes"), nullptr), 3);
    auto* odd = new (0) BaseArray();
    odd->addObject(new (0) BaseArray());
    EXPECT_FALSE(database->execBound("SELECT ?", odd, nullptr));
    // A semicolon and blanks at the end do not count as a second statement.
    EXPECT_TRUE(database->execBound("SELECT 1;  ", nullptr, nullptr));
}

TEST_F(SQLWrapperTest, TableNamesMustBeIdentifiers)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    ASSERT_TRUE(database->exec("CREATE TABLE y(v); INSERT INTO y VALUES(1), (2);"
                               "CREATE TABLE \"order\"(v); INSERT INTO \"order\" VALUES(3);",
                               nullptr));
    // Besides attempts to end the name early, the list has the empty name, a leading digit, a
    // blank and a qualified name. "main.y" would be valid SQL for the same table, but it is
    // refused because the argument has to be a single identifier.
    for (const char* name : {"x; DROP TABLE y", "y; DROP TABLE y", "y\"; DROP TABLE y; --", "it's", "\"y\"", "",
                             "1y", "y y", "main.y", "y--"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(database->deleteAllFromTable(name));
        EXPECT_EQ(database->countRows(baseString(name), nullptr), 0);
        EXPECT_EQ(database->selectAll(baseString(name), nullptr), nullptr);
    }
    EXPECT_FALSE(database->deleteAllFromTable(nullptr));
    EXPECT_EQ(database->countRows(nullptr, nullptr), 0);
    // Table y still exists with both its rows, so none of the refused names reached it.
    EXPECT_EQ(database->countRows(baseString("y"), nullptr), 2);

    // Names are quoted, so a keyword is a table like any other.
    EXPECT_EQ(database->countRows(baseString("order"), nullptr), 1);
    EXPECT_EQ(rowsOf(database->selectAll(baseString("order"), nullptr)), (Rows {{{"v", "3"}}}));
    EXPECT_TRUE(database->deleteAllFromTable("order"));
    EXPECT_EQ(database->countRows(baseString("order"), nullptr), 0);
    // Emptying the other table left y alone; of its values 1 and 2, just the 2 meets the
    // condition.
    EXPECT_EQ(database->countRows(baseString("y"), baseString("v > 1")), 1);
}

TEST_F(SQLWrapperTest, ABusyDatabaseIsWaitedForABoundedTime)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kReadWriteCreate);
    // SQLite's own record of how long it retries, rather than a stopwatch.
    int64_t timeout = 0;
    EXPECT_TRUE(query(*database, "PRAGMA busy_timeout;", ":L", {SQLTypedArgument::into(&timeout)}));
    EXPECT_EQ(timeout, 1000);
    SQLDatabaseHandle holder = sqltest::openDatabase(path("fixes.db"));
    ASSERT_TRUE(sqltest::run(holder.get(), "BEGIN EXCLUSIVE; INSERT INTO fixes(name) VALUES('HOLDER');"));

    // The other connection's exclusive transaction outlasts the timeout, so the insert fails
    // instead of waiting forever. After the COMMIT the same call succeeds, so the failure has left
    // the wrapper usable.
    EXPECT_FALSE(insertFix(*database, "ALPHA", 1, 1));

    ASSERT_TRUE(sqltest::run(holder.get(), "COMMIT;"));
    EXPECT_TRUE(insertFix(*database, "ALPHA", 1, 1));
    EXPECT_EQ(database->countRows(baseString("fixes"), nullptr), 2);
}

TEST_F(SQLWrapperTest, ALockableWrapperServesManyThreads)
{
    BaseRef<SQLWrapper> database = make("fixes.db", kOpen | kLockable | kReadWriteCreate | kCache);
    // Tells SQLite not to wait for the disk at each commit; the 400 inserts below are 400
    // transactions of their own.
    ASSERT_TRUE(database->exec("PRAGMA synchronous=OFF;", nullptr));
    constexpr int kThreads = 4;
    constexpr int kInserts = 100;
    std::vector<std::thread> threads;
    // One counter for each thread, so they can be written without a lock. They are compared after
    // all threads have been joined.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the thread runs. The
        // rest is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            BaseAutoreleasePool pool;
            const std::string name = "T" + std::to_string(t);
            for (int i = 1; i <= kInserts; ++i) {
                // A pool for each round releases that round's objects at once instead of keeping
                // them until the thread ends.
                BaseAutoreleasePool iteration;
                int64_t total = -1;
                // The threads share one wrapper and its cached statements but insert under
                // different names, so each can predict its sum: after round 3 it is 1 + 2 + 3 = 3
                // * 4 / 2 = 6. A name or result mixed up between threads would give another total.
                if (!insertFix(*database, name.c_str(), i, i) ||
                    !query(*database, "SELECT sum(count) FROM fixes WHERE name=?", "T:L",
                           {SQLTypedArgument::cString(name.c_str()), SQLTypedArgument::into(&total)}) ||
                    total != int64_t {i} * (i + 1) / 2)
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(database->countRows(baseString("fixes"), nullptr), kThreads * kInserts);
}

// Starts each test with "secret.db" holding one row. The wrapper that wrote it goes out of scope
// at the end of SetUp, so the tests open the file anew and have to bring the key themselves.
class EncryptedDatabaseTest : public SQLWrapperTest {
protected:
    void SetUp() override
    {
        BaseRef<SQLWrapper> database = make("secret.db", kOpen | kReadWriteCreate, kSchema, &kKey);
        ASSERT_TRUE(insertFix(*database, "SECRETFIX", 1234, 5));
    }
};

TEST_F(EncryptedDatabaseTest, OpensOnlyWithItsKey)
{
    // Searches the raw bytes of the file: the name must not be readable without decrypting.
    EXPECT_EQ(readFile(path("secret.db")).find("SECRETFIX"), std::string::npos);
    BaseRef<SQLWrapper> keyed = make("secret.db", kOpen | kReadOnly, nullptr, &kKey);
    EXPECT_EQ(rowsOf(keyed->selectAll(baseString("fixes"), nullptr)),
              (Rows {{{"id", "1"}, {"name", "SECRETFIX"}, {"altitude", "1234.0"}, {"count", "5"}}}));

    BaseRef<SQLWrapper> wrongKey = make("secret.db", kOpen | kReadOnly, nullptr, &kOtherKey);
    EXPECT_FALSE(wrongKey->open());
    EXPECT_EQ(wrongKey->selectAll(baseString("fixes"), nullptr), nullptr);
    BaseRef<SQLWrapper> noKey = make("secret.db", kOpen | kReadOnly, nullptr);
    // Without a key the wrapper behaves like one on an unreadable file: a count of 0 and a failed
    // `exec`.
    EXPECT_EQ(noKey->countRows(baseString("fixes"), nullptr), 0);
    EXPECT_FALSE(noKey->exec("SELECT * FROM fixes", nullptr));

    // Only 64 hexadecimal digits make a key; the others open nothing.
    for (const std::string& key : {kKey.substr(1), kKey + "0", "g" + kKey.substr(1), "'" + kKey.substr(1)}) {
        SCOPED_TRACE(key);
        // The first two keys have 63 and 65 characters, the other two 64 with one that is no
        // hexadecimal digit, so both length and alphabet are tried. Even with the create bit, a
        // refused key must not leave a file.
        BaseRef<SQLWrapper> refused = make("other.db", kOpen | kReadWriteCreate, kSchema, &key);
        EXPECT_FALSE(refused->open());
        EXPECT_FALSE(pathExists(path("other.db")));
    }
}

TEST_F(EncryptedDatabaseTest, TheKeyNeverReachesTheErrorOutput)
{
    // Both what is reported and what the libraries below might print.
    StandardStreamCapture errorOutput(STDERR_FILENO);
    CapturingDiagnostics diagnostics;
    {
        // The inner block ends the life of both wrappers before the output is read, so anything
        // printed while they close is searched too.
        BaseRef<SQLWrapper> keyed = make("secret.db", kOpen | kReadWrite, nullptr, &kKey);
        EXPECT_FALSE(keyed->exec("SELECT * FROM missing;", nullptr));
        int64_t count = 0;
        EXPECT_FALSE(query(*keyed, "SELECT nope FROM fixes", ":L", {SQLTypedArgument::into(&count)}));
        // Row 1 exists since SetUp, so this one fails while running, on the primary key, where the
        // query before it fails while being prepared. The two may be reported in different ways.
        EXPECT_FALSE(query(*keyed, "INSERT INTO fixes(id) VALUES(1)", nullptr));
        EXPECT_EQ(textOf(keyed->toString(BaseFormatDebug | BaseFormatHeaderBits)).find(kKey), std::string::npos);
        BaseRef<SQLWrapper> wrongKey = make("secret.db", kOpen | kReadWrite, nullptr, &kOtherKey);
        EXPECT_FALSE(wrongKey->open());
    }
    const std::string output = errorOutput.text() + diagnostics.text();
    for (const std::string& key : {kKey, kOtherKey}) {
        EXPECT_EQ(output.find(key), std::string::npos) << output;
        // The first 16 digits are looked for as well, so a key printed in part or cut short is
        // also found.
        EXPECT_EQ(output.find(key.substr(0, 16)), std::string::npos) << output;
    }
}

TEST_F(EncryptedDatabaseTest, CommandLineToolReadsItWithTheSameKeyOnly)
{
    if (!toolInstalled())
        GTEST_SKIP() << "the sqlcipher command-line tool is not installed (Debian package sqlcipher)";
    const std::string file = path("secret.db");
    // The key statement has to come before the SELECT, since SQLCipher needs the key before it
    // first reads the database.
    const auto read = runTool(file, toolKey(kKey) + "SELECT name, count FROM fixes;");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "SECRETFIX|5\n");
    // The empty prefix stands for giving no key at all. Both cases must fail, and the output must
    // not show the name.
    for (const std::string& prefix : {std::string(), toolKey(kOtherKey)}) {
        const auto refused = runTool(file, prefix + "SELECT name FROM fixes;");
        EXPECT_NE(refused.status, 0) << refused.output;
        EXPECT_EQ(refused.output.find("SECRETFIX"), std::string::npos) << refused.output;
    }
}

}  // namespace
