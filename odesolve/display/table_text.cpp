/*
 * Builds the table's text from the result matrix in layers: one routine names the columns, one
 * formats a single cell, and the copy routine joins both with tabs. Nothing is kept between calls,
 * and a row or column outside the matrix becomes empty text instead of being read.
 */
#include "odesolve/display/table_text.h"

#include "platform/shortestfloat.h"

#include <algorithm>

namespace odesolve {

std::vector<std::string> ColumnNames(int numEq)
{
    std::vector<std::string> names{"x"};
    for (int e = 1; e <= std::clamp(numEq, 0, kMaxEquations); ++e) {
        std::string name = "y";
        name += std::to_string(e);
        names.push_back(std::move(name));
    }
    return names;
}

std::string CellText(const TSolutionMatrix& rows, int row, int column, const std::string& sep)
{
    if (row < 0 || row > kMaxReturn || column < 0 || column > kMaxEquations) return "";
    return platform::FloatToStrShortest(rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], sep);
}

std::string CopyText(const TSolutionMatrix& rows, const std::vector<int>& rowIndices,
                     const std::vector<int>& columns, const std::string& sep)
{
    if (rowIndices.empty() || columns.empty()) return "";
    // Names for the widest table, so that a column number indexes them directly: 3 gives "y3".
    const std::vector<std::string> names = ColumnNames(kMaxEquations);
    std::string text;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) text += '\t';
        // A column out of range leaves its name empty but keeps its tab, so the header stays
        // aligned with the cells below.
        if (columns[c] >= 0 && columns[c] <= kMaxEquations) text += names[static_cast<std::size_t>(columns[c])];
    }
    text += '\n';
    for (int r : rowIndices) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) text += '\t';
            text += CellText(rows, r, columns[c], sep);
        }
        text += '\n';
    }
    return text;
}

} // namespace odesolve
