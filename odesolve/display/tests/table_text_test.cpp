#include "odesolve/display/table_text.h"

#include <gtest/gtest.h>

namespace {

TSolutionMatrix Fixture()
{
    TSolutionMatrix rows{};
    rows[0] = {0.0, 0.5, -1.25, 1e-20};
    rows[1] = {0.25, 1234567.5, 0.1, 2e20};
    rows[2] = {0.5, -0.0001, 3.0, 7.0};
    rows[3][0] = 99.0; // beyond the rows asked for
    return rows;
}

TEST(TableText, ColumnsAreXThenEachEquation)
{
    EXPECT_EQ(ColumnNames(3), (std::vector<std::string>{"x", "y1", "y2", "y3"}));
    EXPECT_EQ(ColumnNames(0), (std::vector<std::string>{"x"}));
    EXPECT_EQ(ColumnNames(99).size(), 11u);
}

TEST(TableText, CellsAreFormattedAsTheMemoFormatsItsValues)
{
    const TSolutionMatrix rows = Fixture();
    struct Cell {
        int row, column;
        const char* sep;
        const char* text;
    } cells[] = {{0, 0, ".", "0"},          {0, 2, ".", "-1.25"},    {0, 3, ".", "1E-20"},
                 {1, 1, ",", "1234567,5"},  {1, 3, ",", "2E20"},     {2, 1, ",", "-0,0001"},
                 {-1, 0, ".", ""},          {51, 0, ".", ""},        {0, 11, ".", ""}};
    for (const Cell& c : cells)
        EXPECT_EQ(CellText(rows, c.row, c.column, c.sep), c.text) << c.row << "," << c.column;
}

TEST(TableText, CopiedTextIsAHeaderAndTabSeparatedLinesEachEndedByALineFeed)
{
    const TSolutionMatrix rows = Fixture();
    EXPECT_EQ(CopyText(rows, {0, 1, 2}, {0, 1, 2, 3}, ","),
              "x\ty1\ty2\ty3\n"
              "0\t0,5\t-1,25\t1E-20\n"
              "0,25\t1234567,5\t0,1\t2E20\n"
              "0,5\t-0,0001\t3\t7\n");
    // A block of the table: its columns and rows only.
    EXPECT_EQ(CopyText(rows, {1, 2}, {2}, "."), "y2\n0.1\n3\n");
    EXPECT_EQ(CopyText(rows, {}, {0}, "."), "");
}

} // namespace
