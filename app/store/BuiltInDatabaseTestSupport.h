// Built-in database files for the store's tests (header only).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qlx/testing/DatabaseFile.h"

// A database file holding only the "bake" table with one timestamp (none
// for a negative one), and a marker table naming its origin.
inline void writeDatabase(const std::string& path, long long bake, const char* origin)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string sql = "CREATE TABLE origin (name TEXT); INSERT INTO origin VALUES ('" + std::string(origin) + "');";
    if (bake >= 0)
        sql += "CREATE TABLE bake (timestamp INTEGER); INSERT INTO bake VALUES (" + std::to_string(bake) + ");";
    EXPECT_TRUE(runSQL(path, sql)) << path;
}
