#include "platform/codec/NumberRows.h"

#include <gtest/gtest.h>

namespace {

std::vector<NumberRows::Row> rowsOf(std::string_view text)
{
    std::vector<NumberRows::Row> rows;
    NumberRows::forEach(text, [&](const NumberRows::Row& row) { rows.push_back(row); });
    return rows;
}

}  // namespace

TEST(NumberRows, PassesOverTheColumnLineCommentsAndBlankLinesAndKeepsLineNumbers)
{
    const auto rows = rowsOf("time,a,b\r\n0,1.5,-2\n\n# a comment\n3,4e1,5\r\n7,8");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].line, 2u);
    EXPECT_EQ(rows[0].values, (std::vector<double> {0, 1.5, -2}));
    EXPECT_EQ(rows[1].line, 5u);
    EXPECT_EQ(rows[1].values, (std::vector<double> {3, 40, 5}));
    EXPECT_EQ(rows[2].line, 6u);
    EXPECT_EQ(rows[2].values, (std::vector<double> {7, 8}));
    for (const auto& row : rows)
        EXPECT_TRUE(row.readable) << row.line;
}

TEST(NumberRows, AFieldThatIsNotAWholeFiniteNumberMakesTheRowUnreadable)
{
    const struct {
        const char* text;
        bool readable;
        std::size_t fields;
    } cases[] = {
        {"1,2,3", true, 3},   {"1,,3", false, 3},  {"1,2,", false, 3},   {"1,2x,3", false, 3},
        {"1,nan,3", false, 3}, {"1,inf,3", false, 3}, {"1, 2,3", true, 3}, {"1,2 ,3", false, 3},
        {"time,1", false, 2},
    };
    for (const auto& c : cases) {
        // A line naming the columns is passed over only as the first line.
        const auto rows = rowsOf(std::string("0\n") + c.text);
        ASSERT_EQ(rows.size(), 2u) << c.text;
        EXPECT_EQ(rows[1].readable, c.readable) << c.text;
        EXPECT_EQ(rows[1].values.size(), c.fields) << c.text;
    }
}
