/*
 * Checks opening, keying, probing and preparing, mostly against real database files in a temporary
 * folder. The fixture builds those files with the same open and key calls that are under test.
 * Tables of cases then reopen them with other flags or keys and compare the outcome and the error
 * text with SQLite's own.
 */
#include "qlx/sql/SQLConnection.h"

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include <string>

#include "qlx/sql/SQLTestSupport.h"

namespace {

constexpr int kReadOnly = SQLITE_OPEN_READONLY;
constexpr int kReadWriteCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// 64 hex digits, which make 32 key bytes. The letters come in both cases, so both are tried.
const std::string kKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
const std::string kOtherKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

class SQLConnectionTest : public testing::Test {
protected:
    std::string path(const char* name) const { return folder_.file(name); }

    // A database at the path holding one table, encrypted with the key when
    // one is given.
    void create(const char* name, const std::string& key)
    {
        std::string error;
        SQLDatabaseHandle database = SQLConnection::open(path(name).c_str(), kReadWriteCreate, error);
        ASSERT_TRUE(database) << error;
        // The key has to come before the CREATE TABLE below, which writes the first pages; pages
        // written without it would be plain.
        if (!key.empty()) {
            ASSERT_TRUE(SQLConnection::useKey(database.get(), key, error)) << error;
        }
        // Without a write the file would have no contents, and no key could be found wrong on it.
        ASSERT_TRUE(sqltest::run(database.get(), "CREATE TABLE t(v); INSERT INTO t VALUES (7);"));
    }

    TemporaryFolder folder_ {"SQLConnectionTest"};
};

TEST_F(SQLConnectionTest, OpenGivesAConnectionWithTheBusyTimeoutOrSQLitesReason)
{
    create("plain.db", "");
    struct Case {
        std::string path;
        int flags;
        const char* reason;  // null: the open succeeds
    };
    // The missing file fails because the read-only flags do not let SQLite create it. The last
    // path fails even with the create flag, since SQLite makes files but not folders.
    const Case cases[] = {
        {path("plain.db"), kReadOnly, nullptr},
        {path("plain.db"), kReadWriteCreate, nullptr},
        {path("missing.db"), kReadOnly, sqlite3_errstr(SQLITE_CANTOPEN)},
        {path("no/such/folder.db"), kReadWriteCreate, sqlite3_errstr(SQLITE_CANTOPEN)},
    };
    for (const Case& c : cases) {
        std::string error;
        SQLDatabaseHandle database = SQLConnection::open(c.path.c_str(), c.flags, error);
        if (!c.reason) {
            ASSERT_TRUE(database) << c.path << ": " << error;
            EXPECT_EQ(error, "");
            // Asking the connection itself shows that the timeout was really set, not merely that
            // the open succeeded.
            SQLStatement timeout = sqltest::prepare(database.get(), "PRAGMA busy_timeout;");
            ASSERT_EQ(sqlite3_step(timeout.get()), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(timeout.get(), 0), SQLConnection::kBusyTimeoutMilliseconds) << c.path;
        } else {
            EXPECT_FALSE(database) << c.path;
            EXPECT_EQ(error, c.reason) << c.path;
        }
    }
    // The failed read-only open must not have left an empty file behind.
    EXPECT_FALSE(sqltest::pathExists(path("missing.db")));

    std::string error;
    // A null path is turned away before SQLite is called, so the reason comes from the misuse code
    // and not from a handle.
    EXPECT_FALSE(SQLConnection::open(nullptr, kReadOnly, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SQLConnectionTest, AKeyedDatabaseIsReadableOnlyWithItsKey)
{
    create("secret.db", kKey);
    create("plain.db", "");
    // A plain SQLite file starts with this text, so finding it would mean the header was stored
    // unencrypted.
    EXPECT_EQ(sqltest::readFile(path("secret.db")).find("SQLite format 3"), std::string::npos);

    struct Case {
        const char* name;
        std::string key;  // empty: no key given
        bool readable;
    };
    // Both mismatches are covered: an encrypted file read without its key or with another one, and
    // a plain file that is wrongly decrypted because a key was given.
    const Case cases[] = {
        {"secret.db", kKey, true},
        {"secret.db", kOtherKey, false},
        {"secret.db", "", false},
        {"plain.db", "", true},
        {"plain.db", kKey, false},
    };
    for (const Case& c : cases) {
        std::string error;
        SQLDatabaseHandle database = SQLConnection::open(path(c.name).c_str(), kReadOnly, error);
        // Opening succeeds for the unreadable cases too, as SQLite has not yet looked at the
        // contents.
        ASSERT_TRUE(database) << error;
        if (!c.key.empty()) {
            // A wrong key is accepted here as well; it shows only in the probe below.
            ASSERT_TRUE(SQLConnection::useKey(database.get(), c.key, error)) << error;
        }
        EXPECT_EQ(SQLConnection::isReadable(database.get(), error), c.readable) << c.name << " " << c.key;
        if (!c.readable) {
            EXPECT_EQ(error, sqlite3_errstr(SQLITE_NOTADB)) << c.name << " " << c.key;
        }
    }
}

// Success and a prepared statement are judged apart: text holding only a comment succeeds, yet
// yields no statement.
TEST_F(SQLConnectionTest, PrepareTakesOneStatementAtATimeAndNamesWhatIsWrong)
{
    SQLDatabaseHandle database = sqltest::openDatabase();
    struct Case {
        const char* text;
        bool prepared;     // a statement came out
        const char* rest;  // what is left of the text after it
        const char* reason;
    };
    const Case cases[] = {
        {"SELECT 1; SELECT 2;", true, " SELECT 2;", nullptr},
        {"SELECT 1", true, "", nullptr},
        {"  -- only a comment\n", false, "", nullptr},
        {"SELEKT 1; SELECT 2;", false, nullptr, "near \"SELEKT\": syntax error"},
        {"SELECT * FROM nowhere;", false, nullptr, "no such table: nowhere"},
    };
    for (const Case& c : cases) {
        // Starting with a live statement shows that prepare replaces it, even when the new text
        // fails.
        SQLStatement statement(sqltest::prepare(database.get(), "SELECT 0;"));
        const char* rest = nullptr;
        std::string error;
        const bool succeeded = SQLConnection::prepare(database.get(), c.text, statement, &rest, error);
        EXPECT_EQ(succeeded, c.reason == nullptr) << c.text;
        EXPECT_EQ(statement != nullptr, c.prepared) << c.text;  // the earlier statement is gone either way
        if (c.reason) {
            EXPECT_EQ(error, c.reason) << c.text;
        } else {
            EXPECT_EQ(error, "") << c.text;
            // The rest begins right after the semicolon, so the space before the second SELECT is
            // still part of it. It is compared only after a success.
            EXPECT_STREQ(rest, c.rest) << c.text;
        }
    }
}

}  // namespace
