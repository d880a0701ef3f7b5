/*
 * Checks the text given for a solution table: its column names, single cells, and blocks copied as
 * tab-separated lines. The first tests compare exact strings against a small fixed matrix,
 * including requests outside the table. The last one sends awkward doubles through both the cell
 * and the copy path, with a point and with a comma as separator, and parses the text back to
 * compare bits.
 */
#include "odesolve/display/table_text.h"

#include "platform/floatconv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace odesolve {

namespace {

TSolutionMatrix Fixture()
{
    // Value-initialised, so every cell not assigned below is zero.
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
    // The count is capped: 99 equations still give 11 names, x and ten equations.
    EXPECT_EQ(ColumnNames(99).size(), 11u);
}

TEST(TableText, CellsAreInTheMemosNumberFormat)
{
    const TSolutionMatrix rows = Fixture();
    // The last three entries lie outside the table (row -1, row 51, column 11) and must give empty
    // text.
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
    // With no rows even the header line is left out.
    EXPECT_EQ(CopyText(rows, {}, {0}, "."), "");
}

// Every text the table gives of a value, a cell's and a copy's, reads back
// to that double bit for bit: with the programs' own reading and with C's.
TEST(TableText, CellsAndCopiesReadBackToTheSameDouble)
{
    const struct {
        double value;
        const char* text;
    } values[] = {{0.1 + 0.2, "0.30000000000000004"},
                  {DBL_MAX, "1.7976931348623157E308"},
                  {-0.0, "-0"},
                  {std::numeric_limits<double>::denorm_min(), "5E-324"},
                  {3e-320, "3E-320"},
                  {DBL_MIN, "2.2250738585072014E-308"},
                  {1e-5, "1E-5"},
                  {123456789.0, "123456789"},
                  {1.0 / 3.0, "0.3333333333333333"},
                  {-2.0 / 3.0, "-0.6666666666666666"},
                  {-1234.5678901234567, "-1234.5678901234567"}};
    TSolutionMatrix rows{};
    std::vector<int> rowIndices;
    for (int r = 0; r < static_cast<int>(std::size(values)); ++r) {
        // x is the row's own index, so a copied line shows which value it belongs to.
        rows[static_cast<std::size_t>(r)][0] = r;
        rows[static_cast<std::size_t>(r)][1] = values[r].value;
        rowIndices.push_back(r);
    }
    // Bits are compared because == would let -0 pass for 0 and so miss a lost sign. strtod gets a
    // point in place of the separator, as it expects one in the default C locale.
    const auto expectSame = [](const std::string& text, double value, const std::string& sep) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(platform::StrToFloat(text, sep)), std::bit_cast<std::uint64_t>(value))
            << text;
        std::string c = text;
        if (const std::size_t at = c.find(sep); at != std::string::npos) c.replace(at, sep.size(), ".");
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(c.c_str(), nullptr)), std::bit_cast<std::uint64_t>(value))
            << text;
    };
    for (const std::string sep : {".", ","}) {
        for (int r = 0; r < static_cast<int>(std::size(values)); ++r) {
            std::string expected = values[r].text;
            // The table's texts use a point; those without one, such as 5E-324, are the same for
            // both separators.
            if (const std::size_t at = expected.find('.'); at != std::string::npos) expected.replace(at, 1, sep);
            EXPECT_EQ(CellText(rows, r, 1, sep), expected);
            expectSame(CellText(rows, r, 1, sep), values[r].value, sep);
        }
        std::istringstream copied(CopyText(rows, rowIndices, {0, 1}, sep));
        std::string line;
        std::getline(copied, line);
        EXPECT_EQ(line, "x\ty1");
        // The header is already consumed, so r counts data lines from 0. The line feed that ends
        // the last row yields no extra empty line from getline.
        for (int r = 0; std::getline(copied, line); ++r) {
            // Stops the test before a surplus line could index past the end of values.
            ASSERT_LT(r, static_cast<int>(std::size(values)));
            const std::size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            expectSame(line.substr(0, tab), r, sep);
            expectSame(line.substr(tab + 1), values[r].value, sep);
        }
    }
}

} // namespace

} // namespace odesolve
