#include "agesort/personrows.h"

namespace agesort {

std::string LineOf(const TPersonNode& node)
{
    std::string line(node.Age.View());
    line += ' ';
    line += node.Pol.View();
    return line;
}

TPersonRows::TPersonRows(const TPersonList& list) : list_(list) { Recount(); }

const TPersonNode& TPersonRows::At(int row) const
{
    TMark from{0, list_.First()};
    for (const TMark& mark : {run_, last_})
        if (mark.node && mark.row <= row && mark.row > from.row) from = mark;
    while (from.row < row) {
        from.node = from.node->Next;
        ++from.row;
    }
    // Repeated or consecutive reads leave the run mark alone: after 5, 6, 7, a second read of 5
    // starts at 5.
    if (!last_.node || (row != last_.row && row != last_.row + 1)) run_ = from;
    last_ = from;
    return *from.node;
}

void TPersonRows::Inserted(int row, const TPersonNode* node)
{
    ++count_;
    for (TMark* mark : {&run_, &last_}) {
        if (!mark->node || mark->row < row) continue;
        if (mark->row == row)
            mark->node = node; // the new node took the row
        else
            ++mark->row;
    }
}

void TPersonRows::Removing(int row)
{
    --count_;
    for (TMark* mark : {&run_, &last_}) {
        if (!mark->node || mark->row < row) continue;
        if (mark->row == row)
            mark->node = mark->node->Next; // the next one takes the row; none at the end
        else
            --mark->row;
        if (!mark->node) *mark = {};
    }
}

void TPersonRows::Recount()
{
    count_ = 0;
    for (const TPersonNode* n = list_.First(); n; n = n->Next) ++count_;
    run_ = last_ = {};
}

} // namespace agesort
