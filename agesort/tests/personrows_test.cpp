// Row numbers over the list as a view reads them: the list's own operations
// say which row came or went, and every row then still names the node a walk
// from the head finds there, wherever the rows read before happened to be.
#include "agesort/personrows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace agesort {

namespace {

using Persons = std::vector<std::pair<std::string, std::string>>;

struct Op {
    enum Kind { Add, Remove, Clear } kind;
    std::string age, pol;
    int row = 0; // where the person goes in or comes out
};

Op Adding(std::string age, std::string pol, int row) { return {Op::Add, std::move(age), std::move(pol), row}; }
Op Removing(std::string age, std::string pol, int row) { return {Op::Remove, std::move(age), std::move(pol), row}; }
const Op kClearing{Op::Clear, "", "", 0};

const TPersonNode* Walk(const TPersonList& list, int row)
{
    const TPersonNode* n = list.First();
    for (int i = 0; i < row; ++i) n = n->Next;
    return n;
}

int Length(const TPersonList& list)
{
    int count = 0;
    for (const TPersonNode* n = list.First(); n; n = n->Next) ++count;
    return count;
}

std::vector<std::string> Lines(const TPersonRows& rows)
{
    std::vector<std::string> lines;
    for (int r = 0; r < rows.Count(); ++r) lines.push_back(LineOf(rows.At(r)));
    return lines;
}

// Every row: first those near the change from the bottom up, so that each row
// read before the change is found from there, then forwards, then backwards.
void ExpectRowsAsTheWalk(const TPersonList& list, const TPersonRows& rows, int near)
{
    ASSERT_EQ(rows.Count(), Length(list));
    std::vector<int> order;
    for (int r = near + 3; r >= near - 1; --r) order.push_back(r);
    for (int r = 0; r < rows.Count(); ++r) order.push_back(r);
    for (int r = rows.Count() - 1; r >= 0; --r) order.push_back(r);
    for (int r : order) {
        if (r >= 0 && r < rows.Count()) {
            EXPECT_EQ(&rows.At(r), Walk(list, r)) << "row " << r;
        }
    }
}

struct RowCase {
    const char* name;
    Persons before;
    std::vector<Op> ops;
    std::vector<std::string> lines;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowsFollowTheList : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowsFollowTheList, OneRowAtATimeWhereverTheRowsReadBeforeWere)
{
    const RowCase& c = GetParam();
    // The rows read before a change sit just above it, on it, or just below.
    for (const int offset : {-1, 0, 1}) {
        SCOPED_TRACE(offset);
        TPersonList list;
        for (const auto& [age, pol] : c.before) list.Insert(age, pol);
        TPersonRows rows(list);
        for (const Op& op : c.ops) {
            for (int r = op.row + offset; r <= op.row + offset + 2; ++r)
                if (r >= 0 && r < rows.Count()) rows.At(r);
            switch (op.kind) {
            case Op::Add: {
                const TPlace place = list.PlaceFor(op.age);
                EXPECT_EQ(place.Row, op.row) << op.age;
                rows.Inserted(place.Row, list.InsertAt(place, op.age, op.pol));
                break;
            }
            case Op::Remove: {
                const auto position = list.Find(op.age, op.pol);
                ASSERT_TRUE(position);
                EXPECT_EQ(position->Row, op.row) << op.age;
                rows.Removing(position->Row);
                list.RemoveAt(*position);
                break;
            }
            case Op::Clear:
                list.Clear();
                rows.Recount();
                break;
            }
            ExpectRowsAsTheWalk(list, rows, op.row);
        }
        EXPECT_EQ(Lines(rows), c.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RowsFollowTheList, ::testing::Values(
    RowCase{"nothing changed", {{"50", "a"}, {"30", "b"}}, {}, {"50 a", "30 b"}},
    RowCase{"the first person", {}, {Adding("30", "b", 0)}, {"30 b"}},
    RowCase{"at the head", {{"30", "b"}, {"10", "c"}}, {Adding("50", "a", 0)}, {"50 a", "30 b", "10 c"}},
    RowCase{"in the middle", {{"50", "a"}, {"10", "c"}}, {Adding("30", "b", 1)}, {"50 a", "30 b", "10 c"}},
    RowCase{"at the tail", {{"50", "a"}, {"30", "b"}}, {Adding("10", "c", 2)}, {"50 a", "30 b", "10 c"}},
    RowCase{"an equal age goes before", {{"50", "a"}, {"30", "b"}, {"10", "c"}}, {Adding("30", "x", 1)},
            {"50 a", "30 x", "30 b", "10 c"}},
    RowCase{"an identical person", {{"30", "b"}, {"30", "b"}}, {Adding("30", "b", 0)}, {"30 b", "30 b", "30 b"}},
    RowCase{"texts cut and with spaces", {{"1", "a"}},
            {Adding("2 0", "\xCC \xC6", 0), Adding(std::string(25, '9'), "", 0)},
            {std::string(20, '9') + " ", "2 0 \xCC \xC6", "1 a"}},
    // Placed by the cut age: 20 nines and then a zero sort as 20 nines.
    RowCase{"placed by the age as kept", {{std::string(20, '9'), "a"}},
            {Adding(std::string(20, '9') + "0", "b", 0)}, {std::string(20, '9') + " b", std::string(20, '9') + " a"}},
    RowCase{"an empty person", {{"1", "a"}}, {Adding("", "", 1)}, {"1 a", " "}},
    RowCase{"the head removed", {{"50", "a"}, {"30", "b"}}, {Removing("50", "a", 0)}, {"30 b"}},
    RowCase{"the tail removed", {{"50", "a"}, {"30", "b"}}, {Removing("30", "b", 1)}, {"50 a"}},
    RowCase{"the nearer of two identical removed", {{"50", "a"}, {"30", "b"}, {"30", "b"}, {"10", "c"}},
            {Removing("30", "b", 1)}, {"50 a", "30 b", "10 c"}},
    RowCase{"the only person removed", {{"30", "b"}}, {Removing("30", "b", 0)}, {}},
    RowCase{"everyone removed", {{"50", "a"}, {"30", "b"}}, {kClearing}, {}},
    RowCase{"two added one after the other", {{"50", "a"}}, {Adding("30", "b", 1), Adding("10", "c", 2)},
            {"50 a", "30 b", "10 c"}},
    // The new node is likely to take the released one's memory.
    RowCase{"one removed and another added", {{"50", "a"}, {"30", "b"}, {"10", "c"}},
            {Removing("30", "b", 1), Adding("20", "d", 1)}, {"50 a", "20 d", "10 c"}},
    RowCase{"removed from the tail up", {{"50", "a"}, {"30", "b"}, {"10", "c"}},
            {Removing("10", "c", 2), Removing("30", "b", 1), Removing("50", "a", 0), Adding("7", "e", 0)},
            {"7 e"}},
    RowCase{"added after everyone went", {{"50", "a"}}, {kClearing, Adding("9", "f", 0)}, {"9 f"}}));

} // namespace

} // namespace agesort
