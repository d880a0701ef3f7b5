#pragma once
// Classic systems to start from: each with its formulas written in its
// parameters' names, the parameters' values and ranges, the interval, the
// step count and a horizontal axis that shows it well.

#include "odesolve/run/system_text.h"

#include <cstddef>
#include <string>

namespace odesolve {

std::size_t ExampleCount();
// "Lorenz", ...; index below ExampleCount().
const char* ExampleName(std::size_t index);
// The example's setup, its numbers in the locale's format.
SystemSetup ExampleSetup(std::size_t index, const std::string& decimalSeparator);

} // namespace odesolve
