#include "agesort/personlist.h"

#include <algorithm>
#include <cstring>

namespace agesort {

TShortText TShortText::Cut(std::string_view text)
{
    TShortText t;
    t.Length = static_cast<std::uint8_t>(std::min(text.size(), kCapacity));
    std::memcpy(t.Chars.data(), text.data(), t.Length);
    return t;
}

int CompareTexts(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and sort below the
        // digits and Latin letters.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

TPersonList::~TPersonList() { Clear(); }

int TPersonList::Insert(std::string_view AgeText, std::string_view PolText)
{
    const TPlace place = PlaceFor(AgeText);
    InsertAt(place, AgeText, PolText);
    return place.Row;
}

TPlace TPersonList::PlaceFor(std::string_view AgeText) const
{
    const TShortText age = TShortText::Cut(AgeText);
    TPlace place{nullptr, 0};
    TPersonNode* current = Head;
    // Equal ages stop the walk, so a new person goes before its equals. Bytes are compared, not
    // numbers: "10" is smaller than "9" and is placed after it.
    while (current && CompareTexts(age.View(), current->Age.View()) < 0) {
        place.Before = current;
        current = current->Next;
        ++place.Row;
    }
    return place;
}

const TPersonNode* TPersonList::InsertAt(const TPlace& place, std::string_view AgeText, std::string_view PolText)
{
    auto* node = new TPersonNode{TShortText::Cut(AgeText), TShortText::Cut(PolText), nullptr};
    if (place.Before) {
        node->Next = place.Before->Next;
        place.Before->Next = node;
    } else {
        node->Next = Head;
        Head = node;
    }
    return node;
}

TListing TPersonList::ListText() const
{
    TListing listing;
    for (const TPersonNode* n = Head; n; n = n->Next) {
        listing.text += n->Age.View();
        listing.text += ' ';
        listing.text += n->Pol.View();
        listing.text += '\r';
        ++listing.count;
    }
    return listing;
}

std::optional<TPosition> TPersonList::Find(std::string_view AgeText, std::string_view PolText) const
{
    TPersonNode* before = nullptr;
    int row = 0;
    // Stored texts hold at most 20 bytes, so a longer argument matches nothing; the caller has to
    // cut it first.
    for (TPersonNode* n = Head; n; before = n, n = n->Next, ++row)
        if (n->Age.View() == AgeText && n->Pol.View() == PolText) return TPosition{before, n, row};
    return std::nullopt;
}

void TPersonList::RemoveAt(const TPosition& position)
{
    if (position.Before)
        position.Before->Next = position.Node->Next;
    else
        Head = position.Node->Next;
    delete position.Node;
}

void TPersonList::Clear()
{
    while (Head) {
        TPersonNode* first = Head;
        // Next is read before the node holding it is deleted.
        Head = first->Next;
        delete first;
    }
}

// Only ever called on an empty list; should nodes be there, they are released
// rather than lost.
void TPersonList::Forget() { Clear(); }

} // namespace agesort
