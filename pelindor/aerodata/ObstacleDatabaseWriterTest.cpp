#include "pelindor/aerodata/ObstacleDatabaseWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class ObstacleDatabaseWriterTest : public ::testing::Test {
protected:
    // Every row of the statement as "column=value" texts joined by spaces.
    std::vector<std::string> rows(const char* sql)
    {
        BaseRef<SQLWrapper> file = adoptRef(new SQLWrapper(baseString(path.c_str()), 0x1, nullptr));
        std::vector<std::string> found;
        BaseArray* result = nullptr;
        if (!file->open() || !file->exec(sql, &result))
            return {"<failed>"};
        for (uint32_t i = 0; i < result->count(); ++i) {
            auto* row = static_cast<BaseDictionary*>(result->objectAtIndex(i));
            found.push_back(textOf(static_cast<BaseString*>(row->objectForCStringKey(sql[0] == 'E' ? "detail" : "v"))));
        }
        return found;
    }

    BaseAutoreleasePool pool;
    TemporaryFolder folder{"pelindor-obstacle-writer"};
    std::string path = folder.path() + "/o.db";
};

TEST_F(ObstacleDatabaseWriterTest, PointsAreTwentyLittleEndianBytes)
{
    const std::string blob = ObstacleDatabaseWriter::geometryBlob({{1.0, -2.0, 0.5f}, {0, 0, 0}});
    ASSERT_EQ(blob.size(), 40u);
    // 1.0 = 3FF0000000000000, -2.0 = C000000000000000, 0.5f = 3F000000, lowest byte first.
    EXPECT_EQ(blob.substr(0, 20), std::string("\0\0\0\0\0\0\xF0\x3F\0\0\0\0\0\0\0\xC0\0\0\0\x3F", 20));
}

TEST_F(ObstacleDatabaseWriterTest, LevelTablesAreSearchedThroughAnIndex)
{
    {
        ObstacleDatabaseWriter writer(path, -1, 1, 1700000000.5);
        ASSERT_TRUE(writer.ok());
        EXPECT_TRUE(writer.add(1, 105, 900, 60, ObstacleDatabaseWriter::geometryBlob({{46, 7, 900}}),
                               {{46, 7}, {46.1, 7.1}}, {-1, 1}, "aW5mbw=="));
        // A level outside the file's range is refused.
        EXPECT_FALSE(writer.add(2, 3, 900, 60, "", {{46, 7}}, {2}));
    }
    EXPECT_EQ(rows("SELECT timestamp || ' ' || minlevel || ' ' || maxlevel AS v FROM bake"),
              std::vector<std::string>{"1700000000.5 -1 1"});
    EXPECT_EQ(rows("SELECT count(*) AS v FROM mortonM1"), std::vector<std::string>{"2"});
    EXPECT_EQ(rows("SELECT count(*) AS v FROM morton_0"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT type || ' ' || info AS v FROM obstacles WHERE id = 1"),
              std::vector<std::string>{"105 aW5mbw=="});
    for (const char* plan : {"EXPLAIN QUERY PLAN SELECT obstacle_id FROM mortonM1 WHERE morton BETWEEN 10 AND 20",
                             "EXPLAIN QUERY PLAN SELECT obstacle_id FROM morton_1 WHERE morton BETWEEN 10 AND 20"}) {
        const std::vector<std::string> steps = rows(plan);
        ASSERT_EQ(steps.size(), 1u) << plan;
        EXPECT_NE(steps[0].find("USING INDEX"), std::string::npos) << steps[0];
    }
}

TEST_F(ObstacleDatabaseWriterTest, AFailedBatchLeavesNoRows)
{
    ObstacleDatabaseWriter writer(path, 7, 7, std::nullopt);
    const bool written = writer.inTransaction([&] {
        return writer.add(1, 3, 900, 60, "", {{46, 7}}, {7}) && writer.add(1, 3, 900, 60, "", {{46, 7}}, {7});
    });
    EXPECT_FALSE(written);
    EXPECT_EQ(rows("SELECT count(*) AS v FROM obstacles"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) AS v FROM morton_7"), std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) AS v FROM sqlite_master WHERE name = 'bake'"), std::vector<std::string>{"0"});
}

}  // namespace
