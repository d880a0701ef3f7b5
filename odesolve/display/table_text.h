#pragma once
// The solution table's texts: column names, cells in the memo's number
// format with the fewest digits that read back to the same double (so that a
// copied cell pasted into a box is the same value), and the tab-separated
// text a copy puts on the clipboard. No widgets.

#include "odesolve/solver/initval.h"

#include <string>
#include <vector>

namespace odesolve {

// "x", "y1", ..., "y<numEq>" (numEq clamped to the table's equations).
std::vector<std::string> ColumnNames(int numEq);

// Column 0 is x, column i is y_i.
std::string CellText(const TSolutionMatrix& rows, int row, int column, const std::string& decimalSeparator);

// A header line with the names of `columns`, then one line per entry of
// `rows`: cells separated by tabs, every line ending in a line feed. Rows and
// columns are taken in the order given.
std::string CopyText(const TSolutionMatrix& rows, const std::vector<int>& rowIndices,
                     const std::vector<int>& columns, const std::string& decimalSeparator);

} // namespace odesolve
