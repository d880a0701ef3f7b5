#pragma once
// Row numbers over the person list for a view. The list is reached only by
// walking from its head; a view reads a few rows near each other again and
// again, so each row is found from the nearest row read before it. The list's
// own operations say which row came or went, which keeps those rows right
// without looking at the rest of the list.

#include "agesort/personlist.h"

#include <string>

namespace agesort {

// As the listing shows the person: age, a space, sex (no carriage return).
std::string LineOf(const TPersonNode& node);

class TPersonRows {
public:
    // Counts the list once.
    explicit TPersonRows(const TPersonList& list);

    int Count() const { return count_; }
    // The node at the row, 0 <= row < Count().
    const TPersonNode& At(int row) const;

    // After a node was linked in at the row.
    void Inserted(int row, const TPersonNode* node);
    // Before the node at the row is unlinked: it is still read here.
    void Removing(int row);
    // After any other change: counts the list again.
    void Recount();

private:
    struct TMark {
        int row = -1;
        const TPersonNode* node = nullptr;
    };

    const TPersonList& list_;
    int count_ = 0;
    mutable TMark run_;  // where the last run of consecutive reads began
    mutable TMark last_; // the row read last
};

} // namespace agesort
