#include "pelindor/aerodata/WaypointPrecedence.h"

#include <gtest/gtest.h>

namespace {

using Row = WaypointPrecedence::Row;

TEST(WaypointPrecedenceTest, AUserRowHidesBuiltInRowsOfItsIdentifierOnly)
{
    const std::vector<Row> rows = {{"LSGG", false}, {"LSGC", false}, {"LSGG", true}, {"", false}, {"", true}};
    EXPECT_EQ(WaypointPrecedence::rowsToKeep(rows), (std::vector<bool> {false, true, true, false, true}));
    EXPECT_EQ(WaypointPrecedence::rowsToKeep({{"MOU", false}, {"MOU", false}}), (std::vector<bool> {true, true}));
}

TEST(WaypointPrecedenceTest, ASingleLookupAnswersTheUserRowWhereverItStands)
{
    struct Case {
        std::vector<Row> rows;
        int expected;
    };
    const Case cases[] = {
        {{}, -1},
        {{{"LSGG", false}}, 0},
        {{{"LSGG", true}, {"LSGG", false}}, 0},  // user database listed first
        {{{"LSGG", false}, {"LSGG", true}}, 1},  // built-in database listed first
        {{{"LSGG", false}, {"LSGG", false}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaypointPrecedence::preferredRow(c.rows), c.expected);
}

}  // namespace
