#pragma once
// odesolve_bench's --steps, read in its main: the steps of every run, for
// benchmarks with a default of their own as for the rest.

#include <cstdint>
#include <optional>

// The steps the command line asked for, if it did.
std::optional<std::int64_t> StepsFlag();
