#pragma once
// A whole setup of the integrator as plain text, one item a line, for the
// clipboard: the five inputs, the formulas, the starting values, the
// parameters with their ranges and the plot's horizontal axis.
//
//     LowLimit = 0
//     NumEq = 2
//     y1' = y2
//     y1(x0) = 1
//     k = 2 in [0, 10]
//     HorizontalAxis = y1
//
// Numbers are written as the boxes take them, in the locale's decimal
// separator; where that is ",", a range's ends are parted by ";" instead
// ("k = 2,5 in [0; 10]"), which is read in either locale.

#include "odesolve/formulas/parameters.h"
#include "odesolve/formulas/typed_system.h"

#include <array>
#include <string>

namespace odesolve {

// The texts of every box a setup fills.
struct SystemSetup {
    // Edit1..Edit5: LowLimit, UpperLimit, NumIntervals, NumReturn, NumEq.
    std::array<std::string, 5> Inputs;
    TEquationTexts Formulas;
    TEquationTexts StartingValues;
    TParameterTexts Parameters;
    // "x", "y1", ...; empty when the setup leaves the plot's choice alone.
    std::string HorizontalAxis;
    bool operator==(const SystemSetup&) const = default;
};

// The names of the five inputs, in the order of SystemSetup::Inputs.
inline constexpr std::array<const char*, 5> kInputNames{"LowLimit", "UpperLimit", "NumIntervals", "NumReturn",
                                                         "NumEq"};

// The five inputs, then y1' ... and y1(x0) ... of the equations up to NumEq
// (all ten while NumEq is no number) and of any equation above it whose text
// is not "0", then the parameters in row order and the horizontal axis if
// set. Texts are written without their surrounding blanks; lines end in "\n".
std::string SystemText(const SystemSetup& setup, const std::string& decimalSeparator);

// Reads a text SystemText writes, its lines in any order, blank lines and
// lines starting with "#" skipped. Every input and the formulas up to NumEq
// (a count from 1 to 10) must be given, each item once; a formula or a
// starting value not given is "0", and no parameter line means no
// parameters. The inputs and the parameters' numbers must read as numbers
// (formulas and starting values are checked when they run). A text that does
// not hold throws platform::Error naming the line and the reason
// ("Line 3: NumIntervals: 'ten' is not a valid floating point value").
// So for every setup it accepts, ReadSystemText(SystemText(s)) == s.
SystemSetup ReadSystemText(const std::string& text, const std::string& decimalSeparator);

// Whether a parameter may be called `name`: letters, digits and "_",
// starting with a letter, and none of the names formulas already know (x,
// y1..y10, f1..f9, the functions and constants) or the text's own items.
bool IsParameterName(const std::string& name);

} // namespace odesolve
