#include "agesort/personrows.h"

namespace {

bool Same(const TPersonRow& row, const TPersonNode* node)
{
    return row.Node == node && row.Age.View() == node->Age.View() && row.Pol.View() == node->Pol.View();
}

TPersonRow RowOf(const TPersonNode* node) { return TPersonRow{node, node->Age, node->Pol}; }

} // namespace

std::string TPersonRow::Line() const
{
    std::string line(Age.View());
    line += ' ';
    line += Pol.View();
    return line;
}

bool TPersonRows::SameFrom(std::size_t from, const TPersonNode* node) const
{
    std::size_t i = from;
    for (; node && i < rows_.size(); ++i, node = node->Next)
        if (!Same(rows_[i], node)) return false;
    return !node && i == rows_.size();
}

TRowChange TPersonRows::Diff(const TPersonList& list) const
{
    std::size_t i = 0;
    const TPersonNode* node = list.First();
    while (node && i < rows_.size() && Same(rows_[i], node)) {
        ++i;
        node = node->Next;
    }
    if (!node && i == rows_.size()) return {};
    const int row = static_cast<int>(i);
    if (node && SameFrom(i, node->Next)) return {TRowChange::Inserted, row, node};
    if (i < rows_.size() && SameFrom(i + 1, node)) return {TRowChange::Removed, row, nullptr};
    return {TRowChange::Rebuilt, 0, nullptr};
}

void TPersonRows::Apply(const TRowChange& change, const TPersonList& list)
{
    switch (change.kind) {
    case TRowChange::None:
        break;
    case TRowChange::Inserted:
        rows_.insert(rows_.begin() + change.row, RowOf(change.node));
        break;
    case TRowChange::Removed:
        rows_.erase(rows_.begin() + change.row);
        break;
    case TRowChange::Rebuilt:
        rows_.clear();
        for (const TPersonNode* n = list.First(); n; n = n->Next) rows_.push_back(RowOf(n));
        break;
    }
}
