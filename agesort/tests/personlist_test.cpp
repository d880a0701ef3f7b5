/*
 * Runs the list of persons by itself, without a window, on raw single-byte texts. Insert places a
 * person by age, and the tests read the order back by walking from First along Next or through
 * ListText, which puts a space between the two texts and a carriage return after each person.
 * Removal takes two steps: Find gives a position, and RemoveAt takes out the node there, so a new
 * Find comes before the next removal.
 */
#include "agesort/personlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace agesort {

namespace {

std::vector<std::string> Ages(const TPersonList& list)
{
    std::vector<std::string> ages;
    for (const TPersonNode* n = list.First(); n; n = n->Next) ages.emplace_back(n->Age.View());
    return ages;
}

struct Ordering {
    const char* name;
    std::vector<std::string> inserted;
    std::vector<std::string> listed;
};

void PrintTo(const Ordering& c, std::ostream* os) { *os << c.name; }

// Each case gives the same persons' ages in some order of arrival and the one order they must end
// in. Bytes compare as unsigned, so "\xC0" stands above "z", and a text stands above its own
// beginning: "200", "20", "2".
class KeepsDescendingTextOrder : public ::testing::TestWithParam<Ordering> {};

TEST_P(KeepsDescendingTextOrder, WhateverTheInsertionOrder)
{
    TPersonList list;
    for (const std::string& age : GetParam().inserted) list.Insert(age, "m");
    EXPECT_EQ(Ages(list), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Table, KeepsDescendingTextOrder, ::testing::Values(
    Ordering{"30 25 100", {"30", "25", "100"}, {"30", "25", "100"}},
    Ordering{"100 30 25", {"100", "30", "25"}, {"30", "25", "100"}},
    Ordering{"25 100 30", {"25", "100", "30"}, {"30", "25", "100"}},
    Ordering{"text not number", {"9", "10"}, {"9", "10"}},
    Ordering{"prefix is smaller", {"2", "20", "200"}, {"200", "20", "2"}},
    Ordering{"bytes above 127 above ascii", {"z", "\xC0", "\x7F", "\xFF"}, {"\xFF", "\xC0", "\x7F", "z"}},
    Ordering{"empty is smallest", {"", "0", ""}, {"0", "", ""}}));

TEST(PersonList, EqualAgesListTheLaterFirst)
{
    TPersonList list;
    list.Insert("40", "first");
    list.Insert("50", "x");
    list.Insert("40", "second");
    EXPECT_EQ(list.ListText().text, "50 x\r40 second\r40 first\r");
    EXPECT_EQ(list.ListText().count, 3);
}

TEST(PersonList, CutsAtTwentyCharactersAndFindsOnlyTheCut)
{
    TPersonList list;
    const std::string age25 = "1234567890123456789012345";
    list.Insert(age25, std::string(30, '\xCC'));
    const TPersonNode* n = list.First();
    EXPECT_EQ(n->Age.Length, 20);
    EXPECT_EQ(n->Age.View(), age25.substr(0, 20));
    EXPECT_EQ(n->Pol.View(), std::string(20, '\xCC'));
    // Find does not shorten what it is asked for: 25 digits never equal the 20 that were kept, so
    // callers must cut the text themselves first.
    EXPECT_FALSE(list.Find(age25, std::string(20, '\xCC')));
    EXPECT_TRUE(list.Find(age25.substr(0, 20), std::string(20, '\xCC')));
}

TEST(PersonList, FindNeedsBothTextsExactly)
{
    TPersonList list;
    list.Insert("30", "\xCC"); // М
    EXPECT_FALSE(list.Find("30", "\xC6"));
    EXPECT_FALSE(list.Find("30", "\xEC")); // м: case counts
    EXPECT_FALSE(list.Find("3", "\xCC"));
    EXPECT_TRUE(list.Find("30", "\xCC"));
}

TEST(PersonList, TwoIdenticalPersonsAreFoundAndRemovedOneAfterTheOther)
{
    TPersonList list;
    list.Insert("50", "a");
    list.Insert("30", "b");
    list.Insert("30", "b");
    list.Insert("10", "c");
    auto first = list.Find("30", "b");
    ASSERT_TRUE(first);
    // Before is the node whose link must be changed to take the found one out. For the head there
    // is none, and it is null, as checked further down.
    EXPECT_EQ(first->Before, list.First());
    const TPersonNode* nearer = first->Node;
    list.RemoveAt(*first);
    auto second = list.Find("30", "b");
    ASSERT_TRUE(second);
    EXPECT_NE(second->Node, nearer);
    list.RemoveAt(*second);
    EXPECT_FALSE(list.Find("30", "b"));
    EXPECT_EQ(list.ListText().text, "50 a\r10 c\r");

    auto head = list.Find("50", "a");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Before, nullptr);
    list.RemoveAt(*head);
    EXPECT_EQ(list.ListText().text, "10 c\r");
}

TEST(PersonList, EmptyTextsAreStoredAndFound)
{
    TPersonList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.ListText().count, 0);
    EXPECT_EQ(list.ListText().text, "");
    EXPECT_FALSE(list.Find("", ""));
    list.Insert("", "");
    EXPECT_FALSE(list.IsEmpty());
    // A person with two empty texts still takes up a line, the separating space and the carriage
    // return, which sets it apart from an empty list.
    EXPECT_EQ(list.ListText().text, " \r");
    EXPECT_TRUE(list.Find("", ""));
}

TEST(PersonList, AMillionPersonsClearWithoutExhaustingTheStack)
{
    TPersonList list;
    // Equal ages go in at the head, so filling takes no walk.
    for (int i = 0; i < 1'000'000; ++i) list.Insert("", "p");
    EXPECT_EQ(list.ListText().count, 1'000'000);
    // Releasing nodes by recursion, one call inside another, would need a million nested calls
    // here.
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    for (int i = 0; i < 1'000'000; ++i) list.Insert("", "p");
    // and the destructor releases them the same way
}

} // namespace

} // namespace agesort
