// Writes obstacle databases in the layout ObstaclesLoader reads: the table
// "obstacles", an optional "bake" row (date and level range) and one Morton
// table per level (indexed by code), each obstacle indexed at the positions it is given in the
// levels it is given. The obstacles tool and the tests both write through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLWrapper.h"

struct ObstaclePoint {
    double latitude, longitude;
    float elevation;
};

class ObstacleDatabaseWriter {
public:
    // Creates the tables in a new file; without a bake timestamp the file has
    // no "bake" table (the loader skips such a file).
    ObstacleDatabaseWriter(const std::string& path, int minimumLevel, int maximumLevel,
                           std::optional<double> bakeTimestamp);

    // "morton_<level>", or "mortonM<|level|>" for a negative level.
    static std::string tableForLevel(int level);
    // The 20-byte little-endian points of the geometry blob.
    static std::string geometryBlob(const std::vector<ObstaclePoint>& points);

    // Stores the row ("info" NULL when empty) and its Morton codes at
    // `positions` (latitude, longitude) in the tables of `levels`.
    [[nodiscard]] bool add(int64_t id, int type, double elevation, double height, const std::string& geometry,
                           const std::vector<std::pair<double, double>>& positions, const std::vector<int>& levels,
                           const std::string& info = {});
    // Runs `write` in one transaction, committed only when it returns true.
    template <class Write>
    [[nodiscard]] bool inTransaction(Write write)
    {
        if (!ok_ || !database_->exec("BEGIN", nullptr))
            return false;
        const bool written = write();
        return database_->exec(written ? "COMMIT" : "ROLLBACK", nullptr) && written;
    }
    // False when the file or its tables could not be made.
    [[nodiscard]] bool ok() const noexcept { return ok_; }

private:
    BaseRef<SQLWrapper> database_;
    int minimumLevel_, maximumLevel_;
    bool ok_ = false;
};
