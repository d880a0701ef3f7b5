#include "agesort/personlist.h"

#include <algorithm>
#include <cstring>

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
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

TPersonList::~TPersonList() { Clear(); }

void TPersonList::Insert(std::string_view AgeText, std::string_view PolText)
{
    auto* node = new TPersonNode{TShortText::Cut(AgeText), TShortText::Cut(PolText), nullptr};
    TPersonNode* before = nullptr;
    TPersonNode* current = Head;
    while (current && CompareTexts(node->Age.View(), current->Age.View()) < 0) {
        before = current;
        current = current->Next;
    }
    if (before) {
        node->Next = before->Next;
        before->Next = node;
    } else {
        node->Next = Head;
        Head = node;
    }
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
    for (TPersonNode* n = Head; n; before = n, n = n->Next)
        if (n->Age.View() == AgeText && n->Pol.View() == PolText) return TPosition{before, n};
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
        Head = first->Next;
        delete first;
    }
}

// Only ever called on an empty list; should nodes be there, they are released
// rather than lost.
void TPersonList::Forget() { Clear(); }
