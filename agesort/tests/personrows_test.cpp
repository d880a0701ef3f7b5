// The rows a view shows, kept beside the list: after each change they say
// which one row came or went, and end up as the listing shows the list.
#include "agesort/personrows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Persons = std::vector<std::pair<std::string, std::string>>;

void Insert(TPersonList& list, const Persons& persons)
{
    for (const auto& [age, pol] : persons) list.Insert(age, pol);
}

std::function<void(TPersonList&)> Adding(Persons persons)
{
    return [persons](TPersonList& list) { Insert(list, persons); };
}

std::function<void(TPersonList&)> Removing(std::string age, std::string pol)
{
    return [age, pol](TPersonList& list) { list.RemoveAt(*list.Find(age, pol)); };
}

std::vector<std::string> Lines(const TPersonRows& rows)
{
    std::vector<std::string> lines;
    for (int r = 0; r < rows.Count(); ++r) lines.push_back(rows.At(r).Line());
    return lines;
}

struct RowCase {
    const char* name;
    Persons before;
    std::function<void(TPersonList&)> change;
    TRowChange::Kind kind;
    int row;
    std::vector<std::string> lines;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowsFollowTheList : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowsFollowTheList, OneRowAtATimeWhereThatIsAllThatChanged)
{
    const RowCase& c = GetParam();
    TPersonList list;
    Insert(list, c.before);
    TPersonRows rows;
    rows.Apply(rows.Diff(list), list);

    c.change(list);
    const TRowChange change = rows.Diff(list);
    EXPECT_EQ(change.kind, c.kind);
    if (c.kind == TRowChange::Inserted || c.kind == TRowChange::Removed) {
        EXPECT_EQ(change.row, c.row);
    }
    rows.Apply(change, list);

    EXPECT_EQ(Lines(rows), c.lines);
    // Row by row the very nodes of the list, so equal persons stay apart.
    int r = 0;
    for (const TPersonNode* n = list.First(); n; n = n->Next, ++r) {
        ASSERT_LT(r, rows.Count());
        EXPECT_EQ(rows.At(r).Node, n) << "row " << r;
    }
    EXPECT_EQ(r, rows.Count());
    EXPECT_EQ(rows.Diff(list).kind, TRowChange::None);
}

INSTANTIATE_TEST_SUITE_P(Table, RowsFollowTheList, ::testing::Values(
    RowCase{"nothing changed", {{"50", "a"}, {"30", "b"}}, [](TPersonList&) {},
            TRowChange::None, 0, {"50 a", "30 b"}},
    RowCase{"the first person", {}, Adding({{"30", "b"}}), TRowChange::Inserted, 0, {"30 b"}},
    RowCase{"at the head", {{"30", "b"}, {"10", "c"}}, Adding({{"50", "a"}}),
            TRowChange::Inserted, 0, {"50 a", "30 b", "10 c"}},
    RowCase{"in the middle", {{"50", "a"}, {"10", "c"}}, Adding({{"30", "b"}}),
            TRowChange::Inserted, 1, {"50 a", "30 b", "10 c"}},
    RowCase{"at the tail", {{"50", "a"}, {"30", "b"}}, Adding({{"10", "c"}}),
            TRowChange::Inserted, 2, {"50 a", "30 b", "10 c"}},
    RowCase{"an equal age goes before", {{"50", "a"}, {"30", "b"}, {"10", "c"}}, Adding({{"30", "x"}}),
            TRowChange::Inserted, 1, {"50 a", "30 x", "30 b", "10 c"}},
    RowCase{"an identical person", {{"30", "b"}, {"30", "b"}}, Adding({{"30", "b"}}),
            TRowChange::Inserted, 0, {"30 b", "30 b", "30 b"}},
    RowCase{"texts cut and with spaces", {{"1", "a"}}, Adding({{"2 0", "\xCC \xC6"}, {std::string(25, '9'), ""}}),
            TRowChange::Rebuilt, 0, {std::string(20, '9') + " ", "2 0 \xCC \xC6", "1 a"}},
    RowCase{"an empty person", {{"1", "a"}}, Adding({{"", ""}}), TRowChange::Inserted, 1, {"1 a", " "}},
    RowCase{"the head removed", {{"50", "a"}, {"30", "b"}}, Removing("50", "a"),
            TRowChange::Removed, 0, {"30 b"}},
    RowCase{"the tail removed", {{"50", "a"}, {"30", "b"}}, Removing("30", "b"),
            TRowChange::Removed, 1, {"50 a"}},
    RowCase{"the nearer of two identical removed", {{"50", "a"}, {"30", "b"}, {"30", "b"}, {"10", "c"}},
            Removing("30", "b"), TRowChange::Removed, 1, {"50 a", "30 b", "10 c"}},
    RowCase{"the only person removed", {{"30", "b"}}, Removing("30", "b"), TRowChange::Removed, 0, {}},
    RowCase{"everyone removed", {{"50", "a"}, {"30", "b"}}, [](TPersonList& l) { l.Clear(); },
            TRowChange::Rebuilt, 0, {}},
    RowCase{"two added at once", {{"50", "a"}}, Adding({{"30", "b"}, {"10", "c"}}),
            TRowChange::Rebuilt, 0, {"50 a", "30 b", "10 c"}},
    // The new node is likely to take the released one's memory: the texts
    // still tell them apart.
    RowCase{"one removed and another added at once", {{"50", "a"}, {"30", "b"}, {"10", "c"}},
            [](TPersonList& l) { Removing("30", "b")(l); Adding({{"20", "d"}})(l); },
            TRowChange::Rebuilt, 0, {"50 a", "20 d", "10 c"}}));

} // namespace
