// Built-in database files for the store's tests (header only).
#pragma once

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <string>

// A database file holding only the "bake" table with one timestamp (none
// for a negative one), and a marker table naming its origin.
inline void writeDatabase(const std::string& path, long long bake, const char* origin)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    std::string sql = "CREATE TABLE origin (name TEXT); INSERT INTO origin VALUES ('" + std::string(origin) + "');";
    if (bake >= 0)
        sql += "CREATE TABLE bake (timestamp INTEGER); INSERT INTO bake VALUES (" + std::to_string(bake) + ");";
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
}
