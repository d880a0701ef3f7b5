// Arbitrary formula and starting-value texts through the session to a short
// run: never a crash or a sanitizer report; either one of the platform's
// errors, with the rows untouched, or rows 0..NumReturn written, with the
// state beyond y10 as it started and row 0 the starting state.
#include "odesolve/session.h"

#include "platform/errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kUntouched = -12345.678; // no run computes it into every element

bool RowUntouched(const TStateVector& row)
{
    for (double x : row)
        if (std::memcmp(&x, &kUntouched, sizeof x) != 0) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Texts from the front, separated by "\ "; numbers from the back.
    TEquationTexts formulas, starts;
    for (std::string& f : formulas) f = in.ConsumeRandomLengthString(25000);
    for (std::string& s : starts) s = in.ConsumeRandomLengthString(64);
    const bool comma = in.ConsumeBool();
    const int numEq = in.ConsumeIntegralInRange(1, 10);
    const int steps = in.ConsumeIntegralInRange(1, 64);
    const int numReturn = in.ConsumeIntegralInRange(1, std::min(steps, 50));
    const int low = in.ConsumeIntegralInRange(-3, 3);
    const int width = in.ConsumeIntegralInRange(1, 4) * (in.ConsumeBool() ? 1 : -1);
    const std::string sep = comma ? "," : ".";

    IntegratorSession s;
    for (TStateVector& row : s.Solution) row.fill(kUntouched);
    s.ResetInputs();
    s.ReadInputs({std::to_string(low), std::to_string(low + width), std::to_string(steps),
                  std::to_string(numReturn), std::to_string(numEq)},
                 sep);
    bool ran = false;
    try {
        s.ReadEquations(formulas, starts, sep);
        s.Solve();
        ran = true;
    } catch (const platform::Error&) {
        // A clear error: nothing written.
    }
    for (int r = 0; r <= 50; ++r) {
        const TStateVector& row = s.Solution[static_cast<std::size_t>(r)];
        if (RowUntouched(row) == (ran && r <= numReturn)) std::abort();
        if (!ran || r > numReturn) continue;
        for (std::size_t i = kMaxEquations + 1; i < row.size(); ++i)
            if (row[i] != 0.0) std::abort();
    }
    if (ran) {
        const TStateVector& first = s.Solution[0];
        if (first[0] != low) std::abort();
        for (std::size_t i = 1; i <= kMaxEquations; ++i)
            if (std::memcmp(&first[i], &s.InitialValues[i], sizeof(double)) != 0) std::abort();
        (void)s.ResultText(sep);
    }
    return 0;
}
