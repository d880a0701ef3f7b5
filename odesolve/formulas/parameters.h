#pragma once
// A typed system's named constants as the Equations tab holds them: texts in
// the locale's number format, read when a run starts.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace odesolve {

inline constexpr int kMaxParameters = 10;
inline constexpr std::size_t kMaxParameterNameChars = 32;

struct ParameterTexts {
    std::string Name;  // letters, digits and "_", starting with a letter
    std::string Value; // what the value box shows
    std::string From;  // the slider's range
    std::string To;
    bool operator==(const ParameterTexts&) const = default;
};

using TParameterTexts = std::vector<ParameterTexts>; // in row order, at most kMaxParameters

// The names, in row order: what a system is compiled for.
using TParameterNames = std::vector<std::string>;
// [i]: the value of parameter i of a run; the rest are unused.
using TParameterValues = std::array<double, kMaxParameters>;

// Why `name` cannot name a parameter ("" when it can): not letters, digits
// and "_" starting with a letter, or x, y1..y10, f1..f9, a function or a
// constant formulas know.
std::string ParameterNameFault(const std::string& name);

// Throws platform::Error for the first row whose name is refused or repeats
// an earlier row's, naming the row ("Parameter 2: ..."), or for more than
// kMaxParameters rows.
void CheckParameterNames(const TParameterNames& names);

} // namespace odesolve
