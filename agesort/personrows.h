#pragma once
// The rows a view of the person list shows, kept beside the list: after each
// change of the list, Diff says which single row came or went (or that the
// rows are to be rebuilt), so a view updates one row instead of all of them.
// Each row holds copies of its texts; the node is kept only to tell apart
// persons with equal texts and is never read through once it may be gone.

#include "agesort/personlist.h"

#include <string>
#include <vector>

struct TPersonRow {
    const TPersonNode* Node;
    TShortText Age;
    TShortText Pol;

    // As the listing shows the person: age, a space, sex (no carriage return).
    std::string Line() const;
};

struct TRowChange {
    enum Kind { None, Inserted, Removed, Rebuilt };
    Kind kind = None;
    int row = 0;                        // the row that came or went
    const TPersonNode* node = nullptr;  // the node that came
};

class TPersonRows {
public:
    // What turns the rows into the list's current rows: one row inserted or
    // removed when that is all that changed, else a rebuild.
    TRowChange Diff(const TPersonList& list) const;
    // Carries out a change just returned by Diff for the same, unchanged list.
    void Apply(const TRowChange& change, const TPersonList& list);

    int Count() const { return static_cast<int>(rows_.size()); }
    const TPersonRow& At(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

private:
    // From row `from` on, the rows and the nodes from `node` on are the same.
    bool SameFrom(std::size_t from, const TPersonNode* node) const;

    std::vector<TPersonRow> rows_;
};
