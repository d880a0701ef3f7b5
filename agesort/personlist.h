#pragma once
// The ordered person list: a singly linked list of heap nodes, each an age
// and a sex text of at most 20 single-byte characters, kept in descending
// byte order of the age text. Texts are bytes of the Cyrillic code page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace agesort {

// A length byte and room for 20 characters.
struct TShortText {
    static constexpr std::size_t kCapacity = 20;
    std::uint8_t Length = 0;
    std::array<char, kCapacity> Chars{};

    // The first 20 bytes of text.
    static TShortText Cut(std::string_view text);
    std::string_view View() const { return {Chars.data(), Length}; }
};

// Byte by byte as unsigned values; a prefix is the smaller. <0, 0, >0.
int CompareTexts(std::string_view a, std::string_view b);

struct TPersonNode {
    TShortText Age;
    TShortText Pol;
    TPersonNode* Next = nullptr;
};

// A node found by Find, with the node before it (none for the first) and its
// row, counted from 0 at the head.
struct TPosition {
    TPersonNode* Before;
    TPersonNode* Node;
    int Row = 0;
};

// Where Insert puts a new node: after Before (at the head when none), as row Row.
struct TPlace {
    TPersonNode* Before;
    int Row;
};

struct TListing {
    std::string text; // each person as age, space, sex, carriage return
    int count = 0;
};

class TPersonList {
public:
    TPersonList() = default;
    ~TPersonList();
    TPersonList(const TPersonList&) = delete;
    TPersonList& operator=(const TPersonList&) = delete;

    // Before the first node whose age is smaller than or equal to the new
    // one's; longer texts are cut to 20 characters. The row it went in at.
    int Insert(std::string_view AgeText, std::string_view PolText);
    // Insert in two steps, so that a view can be told the row before the
    // node is linked in: the place is valid until the list next changes.
    TPlace PlaceFor(std::string_view AgeText) const;
    const TPersonNode* InsertAt(const TPlace& place, std::string_view AgeText, std::string_view PolText);
    TListing ListText() const;
    // The first node whose stored texts equal the full texts given.
    std::optional<TPosition> Find(std::string_view AgeText, std::string_view PolText) const;
    void RemoveAt(const TPosition& position);
    // Releases every node, one at a time from the head.
    void Clear();
    // Drops the list; used once at start, while it is still empty.
    void Forget();
    bool IsEmpty() const { return Head == nullptr; }

    const TPersonNode* First() const { return Head; }

private:
    TPersonNode* Head = nullptr;
};

} // namespace agesort
