// Small waypoint databases for tests (header only, not part of the library):
// a file with the tables of the waypoint databases and rows put in through
// bound parameters, and masked "data" blobs as the built-in database keeps
// them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/WaypointDatabaseSchema.h"
#include "pelindor/aerodata/WaypointTypes.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"
#include "qlx/sql/SQLWrapper.h"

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
        BaseAutoreleasePool pool;
        database_ = adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()),
                                            kReadWriteCreate | SQLWrapper::kOpenAtConstruction, nullptr));
        EXPECT_TRUE(database_->handle()) << path;
        run(WaypointDatabaseSchema::waypointTablesSQL());
        if (bake > 0) {
            run(WaypointDatabaseSchema::bakeTableSQL());
            run(("INSERT INTO bake VALUES (" + std::to_string(bake) + ");").c_str());
        }
    }
    TestWaypointDatabase(const TestWaypointDatabase&) = delete;
    TestWaypointDatabase& operator=(const TestWaypointDatabase&) = delete;

    TestWaypointDatabase& add(const TestWaypoint& w)
    {
        BaseAutoreleasePool pool;
        const SQLTypedArgument values[] = {
            SQLTypedArgument::cString(w.identifier), SQLTypedArgument::cString(w.name),
            SQLTypedArgument::int64(w.type), SQLTypedArgument::real(w.latitude), SQLTypedArgument::real(w.longitude),
            SQLTypedArgument::cString(w.country), SQLTypedArgument::int64(w.runwayOrientation),
            SQLTypedArgument::int64(geoIndexForPosition(w.latitude, w.longitude)), SQLTypedArgument::int64(w.user ? 1 : 0),
            SQLTypedArgument::cString(w.user ? "test import" : ""), nullable(w.data)};
        insert("INSERT INTO waypoints (waypoint_id, waypoint_name, waypoint_type, waypoint_latitude, "
               "waypoint_longitude, waypoint_elevation, waypoint_country, waypoint_state, main_runway_orientation, "
               "weight, geoindex, custom, user_tag, data) VALUES (?,?,?,?,?,1000,?,'',?,0,?,?,?,?)",
               "TTLFFTLLLTt", values);
        return *this;
    }
    TestWaypointDatabase& add(const TestRunway& r)
    {
        BaseAutoreleasePool pool;
        const SQLTypedArgument values[] = {SQLTypedArgument::cString(r.identifier),
                                           SQLTypedArgument::cString(r.designator), SQLTypedArgument::int64(r.length),
                                           SQLTypedArgument::int64(r.surface), SQLTypedArgument::int64(r.user ? 1 : 0),
                                           nullable(r.data)};
        insert("INSERT INTO runways (waypoint_id, rw_id, len_ft, wid_ft, sfc_ty, custom, data) VALUES "
               "(?,?,?,30,?,?,?)",
               "TTLLLt", values);
        return *this;
    }
    void run(const char* sql) { EXPECT_TRUE(database_->exec(sql, nullptr)) << sql; }

    // Base64 of the JSON masked as the built-in database's blobs are.
    static std::string maskedText(const std::string& json)
    {
        Ref<NSData> blob = NSDataMask::maskedRepresentation(NSData::dataWithBytes(json.data(), json.size()).get());
        return std::string(base64Encode(blob->bytes(), blob->length())->view());
    }

private:
    static constexpr int32_t kReadWriteCreate = 0x6;

    // A text, or NULL for none.
    static SQLTypedArgument nullable(const char* text)
    {
        return SQLTypedArgument::objectValue(text ? BaseString::stringWithCString(text) : nullptr);
    }
    template <std::size_t N>
    void insert(const char* sql, const char* format, const SQLTypedArgument (&values)[N])
    {
        EXPECT_TRUE(database_->query(sql, format, values, N)) << sql;
    }

    BaseRef<SQLWrapper> database_;
};
