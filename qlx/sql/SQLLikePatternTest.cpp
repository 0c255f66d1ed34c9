#include "qlx/sql/SQLLikePattern.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <memory>

namespace {

// Whether SQLite's LIKE with the escape character matches the value.
bool likes(const std::string& pattern, const char* value)
{
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> database(raw, sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, "SELECT ? LIKE ? ESCAPE '\\'", -1, &statement, nullptr), SQLITE_OK);
    sqlite3_bind_text(statement, 1, value, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, pattern.c_str(), -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const bool matched = sqlite3_column_int(statement, 0) == 1;
    sqlite3_finalize(statement);
    return matched;
}

TEST(SQLLikePatternTest, WildcardsInTheTextMatchOnlyThemselves)
{
    struct Case {
        std::string pattern;
        const char* value;
        bool matches;
    };
    const Case cases[] = {
        {SQLLikePattern::prefix("lsg"), "LSGG", true},  // ASCII case still folds
        {SQLLikePattern::prefix("LS%"), "LSGG", false},
        {SQLLikePattern::prefix("LS%"), "LS%X", true},
        {SQLLikePattern::prefix("L_G"), "LSGG", false},
        {SQLLikePattern::prefix("L_G"), "L_GG", true},
        {SQLLikePattern::contains("d'Az"), "Nice Cote d'Azur", true},
        {SQLLikePattern::contains("a\\b"), "xa\\by", true},
        {SQLLikePattern::contains("a\\b"), "xa/by", false},
        {SQLLikePattern::literal("100%"), "100%", true},
        {SQLLikePattern::literal("100%"), "1000", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(likes(c.pattern, c.value), c.matches) << c.pattern << " " << c.value;
}

}  // namespace
