// Small waypoint databases for tests (header only, not part of the library):
// a file with the tables of the waypoint databases and rows put in through
// bound statements, and masked "data" blobs as the built-in database keeps
// them.
#pragma once

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <string>

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"

struct TestWaypoint {
    const char* identifier;
    int type;
    double latitude, longitude;
    bool user = false;
    const char* name = "";
    const char* country = "";
    int runwayOrientation = 0;
    const char* data = nullptr;
};

struct TestRunway {
    const char* identifier;
    const char* designator;
    int length, surface;
    bool user = false;
    const char* data = nullptr;
};

class TestWaypointDatabase {
public:
    // Creates the file with the waypoint tables (and "bake" with the given
    // timestamp when it is above 0).
    explicit TestWaypointDatabase(const std::string& path, long long bake = 0)
    {
        EXPECT_EQ(sqlite3_open(path.c_str(), &database_), SQLITE_OK) << path;
        run(WaypointDatabaseSchema::waypointTablesSQL());
        if (bake > 0) {
            run(WaypointDatabaseSchema::bakeTableSQL());
            run(("INSERT INTO bake VALUES (" + std::to_string(bake) + ");").c_str());
        }
    }
    ~TestWaypointDatabase() { sqlite3_close(database_); }
    TestWaypointDatabase(const TestWaypointDatabase&) = delete;
    TestWaypointDatabase& operator=(const TestWaypointDatabase&) = delete;

    TestWaypointDatabase& add(const TestWaypoint& w)
    {
        sqlite3_stmt* statement = prepare(
            "INSERT INTO waypoints (waypoint_id, waypoint_name, waypoint_type, waypoint_latitude, "
            "waypoint_longitude, waypoint_elevation, waypoint_country, waypoint_state, main_runway_orientation, "
            "weight, geoindex, custom, user_tag, data) VALUES (?,?,?,?,?,1000,?,'',?,0,?,?,?,?)");
        sqlite3_bind_text(statement, 1, w.identifier, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, w.name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, w.type);
        sqlite3_bind_double(statement, 4, w.latitude);
        sqlite3_bind_double(statement, 5, w.longitude);
        sqlite3_bind_text(statement, 6, w.country, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 7, w.runwayOrientation);
        sqlite3_bind_int(statement, 8, geoIndexForPosition(w.latitude, w.longitude));
        sqlite3_bind_int(statement, 9, w.user ? 1 : 0);
        sqlite3_bind_text(statement, 10, w.user ? "test import" : "", -1, SQLITE_TRANSIENT);
        if (w.data)
            sqlite3_bind_text(statement, 11, w.data, -1, SQLITE_TRANSIENT);
        step(statement);
        return *this;
    }
    TestWaypointDatabase& add(const TestRunway& r)
    {
        sqlite3_stmt* statement = prepare("INSERT INTO runways (waypoint_id, rw_id, len_ft, wid_ft, sfc_ty, custom, "
                                          "data) VALUES (?,?,?,30,?,?,?)");
        sqlite3_bind_text(statement, 1, r.identifier, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, r.designator, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, r.length);
        sqlite3_bind_int(statement, 4, r.surface);
        sqlite3_bind_int(statement, 5, r.user ? 1 : 0);
        if (r.data)
            sqlite3_bind_text(statement, 6, r.data, -1, SQLITE_TRANSIENT);
        step(statement);
        return *this;
    }
    void run(const char* sql) { EXPECT_EQ(sqlite3_exec(database_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    // Base64 of the JSON masked as the built-in database's blobs are.
    static std::string maskedText(const std::string& json)
    {
        Ref<NSData> blob = NSDataMask::maskedRepresentation(NSData::dataWithBytes(json.data(), json.size()).get());
        return std::string(base64Encode(blob->bytes(), blob->length())->view());
    }

private:
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database_, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        return statement;
    }
    void step(sqlite3_stmt* statement)
    {
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(database_);
        sqlite3_finalize(statement);
    }

    sqlite3* database_ = nullptr;
};
