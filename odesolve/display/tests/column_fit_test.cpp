/*
 * Checks how table columns share a given room and how a number's text loses digits to fit a narrow
 * cell. Most cases sit in tables of inputs with exact expected results; a parameterised test runs
 * once per entry, and PrintTo lets gtest show the entry readably when it fails. One sweep over a
 * range of rooms adds the general rules that the single examples cannot prove.
 */
#include "odesolve/display/column_fit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <numeric>
#include <string>
#include <vector>

namespace odesolve {

namespace {

// One call of FitColumnWidths: natural and least hold one entry per column in the same order, room
// is the total to share, and widths is the exact answer expected.
struct Fit {
    const char* what;
    std::vector<int> natural, least;
    int room;
    std::vector<int> widths;
};

void PrintTo(const Fit& f, std::ostream* os) { *os << f.what; }

class FitColumnWidthsCase : public ::testing::TestWithParam<Fit> {};

TEST_P(FitColumnWidthsCase, GivesTheseWidths)
{
    EXPECT_EQ(FitColumnWidths(GetParam().natural, GetParam().least, GetParam().room), GetParam().widths);
}

// Spare room is split equally: 400 less the natural 328 leaves 72, so 24 for each of three
// columns. When room is short, columns at a bound drop out and the others share the rest: of 210,
// the first column holds its least 90 and the other two get 60 each.
INSTANTIATE_TEST_SUITE_P(Table, FitColumnWidthsCase, ::testing::Values(
    Fit{"room to spare, shared alike", {100, 114, 114}, {60, 70, 70}, 400, {124, 138, 138}},
    Fit{"room to spare, the odd pixels from the left", {30, 114}, {20, 70}, 147, {32, 115}},
    Fit{"exactly the natural widths", {100, 114}, {60, 70}, 214, {100, 114}},
    Fit{"an equal share, to the pixel", {100, 114, 114, 114}, {60, 70, 70, 70}, 349, {88, 87, 87, 87}},
    Fit{"a narrow column keeps its width", {30, 114, 114}, {20, 70, 70}, 200, {30, 85, 85}},
    Fit{"a column held at its least width", {120, 120, 120}, {90, 40, 40}, 210, {90, 60, 60}},
    Fit{"just the least widths", {100, 114}, {60, 70}, 130, {60, 70}},
    Fit{"not even the least widths: natural, and the grid scrolls", {100, 114}, {60, 70}, 129, {100, 114}},
    Fit{"a least width above the natural one counts as the natural", {50, 114}, {80, 70}, 150, {50, 100}},
    Fit{"no columns", {}, {}, 100, {}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the spaces and punctuation
        // of the description are replaced.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(FitColumnWidths, UsesTheWholeRoomWithinEachColumnsBounds)
{
    const std::vector<int> natural{104, 114, 113, 120, 96, 115}, least{64, 70, 69, 74, 58, 71};
    const int all = std::accumulate(natural.begin(), natural.end(), 0);
    // Runs from the least total, 406, through the natural total, 662, to 99 beyond it, so both
    // shrinking and widening are covered.
    for (int room = std::accumulate(least.begin(), least.end(), 0); room < all + 100; ++room) {
        const std::vector<int> widths = FitColumnWidths(natural, least, room);
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), room);
        for (std::size_t c = 0; c < widths.size(); ++c) {
            EXPECT_GE(widths[c], least[c]) << room;
            if (room < all) {
                EXPECT_LE(widths[c], natural[c]) << room;
            } else {
                EXPECT_GE(widths[c], natural[c]) << room;
                // The spare pixels divided by the six columns, rounded up: with 7 to spare, (7 +
                // 5) / 6 allows at most 2 extra for a column.
                EXPECT_LE(widths[c], natural[c] + (room - all + 5) / 6) << room;
            }
        }
    }
}

struct Fitted {
    double value;
    const char* sep;
    std::size_t chars; // the room, in characters
    const char* text;
};

void PrintTo(const Fitted& f, std::ostream* os) { *os << f.text; }

class FittedNumberTextCase : public ::testing::TestWithParam<Fitted> {};

TEST_P(FittedNumberTextCase, KeepsTheDigitsThatFit)
{
    const Fitted& f = GetParam();
    // The callback stands in for measuring pixels: a text fits when it has at most f.chars
    // characters, so no font is needed.
    EXPECT_EQ(FittedNumberText(f.value, f.sep, [&](const std::string& t) { return t.size() <= f.chars; }), f.text);
}

// Rounding can shorten a text by more than a digit, as 9.99999999999998 becomes "10". Where even
// the shortest text is too wide, it is still returned: "-0" for a room of 1.
INSTANTIATE_TEST_SUITE_P(Table, FittedNumberTextCase, ::testing::Values(
    Fitted{0.0206953774467859, ".", 18, "0.0206953774467859"},
    Fitted{0.0206953774467859, ".", 17, "0.020695377446786"},
    Fitted{0.0206953774467859, ",", 12, "0,0206953774"},
    Fitted{-0.0206953774467859, ".", 12, "-0.020695377"},
    Fitted{9.99999999999998, ".", 13, "10"},
    Fitted{2.5, ".", 1, "2"}, // a tie goes to even, as printf's does
    Fitted{1.23456789012345e-100, ".", 12, "1.23457E-100"},
    Fitted{123456789.0, ".", 8, "1.2346E8"}, // no filler zeros: "12345679" would misread
    Fitted{0.1, ".", 1, "0.1"},
    // The whole text has the digits that read back, up to 17; rounded, fewer.
    Fitted{0.1 + 0.2, ".", 19, "0.30000000000000004"},
    Fitted{0.1 + 0.2, ".", 18, "0.3"},
    Fitted{1.7976931348623157e308, ".", 22, "1.7976931348623157E308"},
    // Rounded up at 16 or 15 digits it would be no double ("1.797693134862316E308").
    Fitted{1.7976931348623157e308, ".", 21, "1.7976931348623E308"},
    Fitted{-0.0, ".", 2, "-0"},
    Fitted{-0.0, ".", 1, "-0"}));

// Here fewest is the smallest number of significant digits to try, and texts lists the results
// from longest to shortest. It must not be empty, since PrintTo reads its first entry.
struct Candidates {
    double value;
    int fewest;
    std::vector<std::string> texts;
};

void PrintTo(const Candidates& c, std::ostream* os) { *os << c.texts.front(); }

class CellTextsCase : public ::testing::TestWithParam<Candidates> {};

TEST_P(CellTextsCase, AreTheWholeTextThenFewerDigitsEachOnce)
{
    EXPECT_EQ(CellTexts(GetParam().value, ".", GetParam().fewest), GetParam().texts);
}

// Digits that change nothing add no entry: 1E15 reads the same at every length, so it appears
// once.
INSTANTIATE_TEST_SUITE_P(Table, CellTextsCase, ::testing::Values(
    Candidates{123456789.0, 7, {"123456789", "1.2345679E8", "1.234568E8"}},
    Candidates{0.000746590677675535, 11, {"0.000746590677675535", "0.00074659067767554", "0.0007465906776755",
                                          "0.000746590677676", "0.00074659067768"}},
    Candidates{0.125, 1, {"0.125", "0.12", "0.1"}},
    Candidates{1e15, 1, {"1E15"}},
    Candidates{1.0 / 3.0, 14, {"0.3333333333333333", "0.333333333333333", "0.33333333333333"}},
    Candidates{-0.0, 1, {"-0"}},
    Candidates{1.7976931348623157e308, 13, {"1.7976931348623157E308", "1.7976931348623E308", "1.797693134862E308"}},
    Candidates{0.0, 7, {"0"}}));

} // namespace

} // namespace odesolve
