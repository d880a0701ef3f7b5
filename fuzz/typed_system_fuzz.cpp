// Arbitrary formula and starting-value texts through the session to a run
// over an interval of any size: never a crash or a sanitizer report; either
// one of the platform's errors, with the rows untouched, or rows
// 0..NumReturn written, finite, with the state beyond y10 as it started and
// row 0 the starting state. Besides:
// - the generated code and the walk give the same rows bit for bit, or the
//   same fault at the same equation and stage state;
// - a fault named in an equation is one that muparser's own evaluator,
//   given that stage state, raises there and in no equation before it;
// - the caller's floating-point fault flags come back as they were;
// - a run control that raises every flag changes nothing, one that stops
//   the run leaves the rows as they were; the accuracy check of a
//   successful run gives finite estimates or a clear error.
#include "odesolve/run/accuracy.h"
#include "odesolve/formulas/formula_program.h"
#include "odesolve/run/session.h"
#include "odesolve/formulas/tests/c_library_functions.h"

#include "platform/errors.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <muParser.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr double kUntouched = -12345.678; // no run computes it into every element
constexpr int kFaults = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

bool RowUntouched(const TStateVector& row)
{
    for (double x : row)
        if (std::memcmp(&x, &kUntouched, sizeof x) != 0) return false;
    return true;
}

// Names the broken property before stopping.
#define Check(ok)                                                                   \
    do {                                                                            \
        if (!(ok)) {                                                                \
            std::fprintf(stderr, "typed_system_fuzz: %s (line %d)\n", #ok, __LINE__); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

// Raises every flag at each report; stops after `stopAt` reports (0: never).
class Control : public TRunControl {
public:
    explicit Control(int stopAt) : stopAt_(stopAt) {}
    bool Continue(std::int64_t, std::int64_t) override
    {
        std::feraiseexcept(FE_ALL_EXCEPT);
        return ++reports_ != stopAt_;
    }

private:
    int stopAt_;
    int reports_ = 0;
};

struct Outcome {
    bool ran = false;
    bool cancelled = false;
    std::optional<platform::FloatFault> fault;
    int equation = 0; // of a fault in a formula
    TStateVector state{};
    TSolutionMatrix rows{};
};

Outcome Run(const TypedSystem& system, const TStateVector& init, int numEq, int numReturn, double low, double high,
            int steps, TRunControl* control)
{
    Outcome out;
    for (TStateVector& row : out.rows) row.fill(kUntouched);
    std::uint8_t code = 0;
    try {
        system.SolveRK4(numEq, init, numReturn, low, high, steps, out.rows, code, control);
        out.ran = code == kSolveOk;
    } catch (const FormulaFault& e) {
        out.fault = e.fault();
        out.equation = e.Equation();
        out.state = e.State();
    } catch (const platform::FloatError& e) {
        out.fault = e.fault();
    } catch (const SolveCancelled&) {
        out.cancelled = true;
    }
    return out;
}

bool Same(const Outcome& a, const Outcome& b)
{
    return a.ran == b.ran && a.cancelled == b.cancelled && a.fault == b.fault && a.equation == b.equation
           && std::memcmp(&a.state, &b.state, sizeof a.state) == 0
           && std::memcmp(&a.rows, &b.rows, sizeof a.rows) == 0;
}

int FlagOf(platform::FloatFault fault)
{
    switch (fault) {
    case platform::FloatFault::Overflow: return FE_OVERFLOW;
    case platform::FloatFault::DivisionByZero: return FE_DIVBYZERO;
    default: return FE_INVALID;
    }
}

// muparser's own evaluation of equations 1..eq at the state, each with the
// flags cleared first, and h times its value: the flags equation eq raised,
// or -1 when an equation before it raised one already.
int ReferenceFlags(const TEquationTexts& texts, const std::string& sep, const TStateVector& v, double h, int eq)
{
    double state[kMaxEquations + 1], f[kMaxEquations + 1] = {};
    for (int i = 0; i <= kMaxEquations; ++i) state[i] = v[static_cast<std::size_t>(i)];
    const char dec = sep == "," ? ',' : '.';
    for (int e = 1; e <= eq; ++e) {
        const std::string& text = texts[static_cast<std::size_t>(e - 1)];
        std::size_t first = text.find_first_not_of(' ');
        const bool empty = first == std::string::npos || text.substr(first, text.find_last_not_of(' ') + 1 - first) == "0";
        double value = 0.0;
        std::feclearexcept(FE_ALL_EXCEPT);
        if (!empty) {
            mu::Parser p;
            p.EnableOptimizer(false);
            p.SetDecSep(dec);
            p.SetThousandsSep(0);
            p.SetArgSep(dec == ',' ? ';' : ',');
            c_library::DefineOn(p);
            for (const char* name : {"pi", "_pi"}) p.DefineConst(name, 3.141592653589793238462643);
            p.DefineVar("x", &state[0]);
            for (int i = 1; i <= kMaxEquations; ++i) p.DefineVar("y" + std::to_string(i), &state[i]);
            for (int j = 1; j < e; ++j) p.DefineVar("f" + std::to_string(j), &f[j]);
            p.SetExpr(text);
            std::feclearexcept(FE_ALL_EXCEPT);
            value = p.Eval();
        }
        volatile double hv = h;
        const double k = hv * value;
        (void)k;
        const int raised = std::fetestexcept(kFaults);
        f[e] = value;
        if (e < eq && raised) return -1;
        if (e == eq) return raised;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Texts from the front, separated by "\ "; numbers from the back.
    TEquationTexts formulas, starts;
    std::size_t length = 0;
    for (std::string& f : formulas) length += (f = in.ConsumeRandomLengthString(25000)).size();
    for (std::string& s : starts) s = in.ConsumeRandomLengthString(64);
    const bool comma = in.ConsumeBool();
    const int numEq = in.ConsumeIntegralInRange(1, 10);
    // Past the run control's first report only where the formulas are short.
    const bool longRun = in.ConsumeBool() && length < 200;
    const int steps = longRun ? in.ConsumeIntegralInRange(4096, 9000) : in.ConsumeIntegralInRange(1, 64);
    const int numReturn = in.ConsumeIntegralInRange(1, std::min(steps, 50));
    // Intervals of every size: small integers as typed, or any doubles.
    double low = in.ConsumeIntegralInRange(-3, 3);
    double high = low + in.ConsumeIntegralInRange(1, 4) * (in.ConsumeBool() ? 1 : -1);
    if (in.ConsumeBool()) {
        low = in.ConsumeFloatingPoint<double>();
        high = in.ConsumeFloatingPoint<double>();
    }
    const int stopAt = in.ConsumeIntegralInRange(0, 2);
    const int callerFlags = in.ConsumeIntegral<int>() & FE_ALL_EXCEPT;
    const std::string sep = comma ? "," : ".";

    IntegratorSession s;
    for (TStateVector& row : s.Solution) row.fill(kUntouched);
    s.ResetInputs();
    s.ReadInputs({"0", "1", std::to_string(steps), std::to_string(numReturn), std::to_string(numEq)}, sep);
    try {
        s.ReadEquations(formulas, starts, sep);
    } catch (const platform::Error&) {
        for (const TStateVector& row : s.Solution) Check(RowUntouched(row)); // a clear error: nothing written
        return 0;
    }
    s.LowLimit = low;
    s.UpperLimit = high;
    s.InitialValues[0] = low;
    if (!s.Typed) return 0; // the built-in model's own texts: not typed

    // The session's run, with the caller's flags set around it.
    Control control(stopAt);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(callerFlags);
    bool ran = false;
    try {
        s.Solve(longRun ? &control : nullptr);
        ran = true;
    } catch (const platform::Error&) {
    } catch (const SolveCancelled&) {
    }
    Check(std::fetestexcept(kFaults) == (callerFlags & kFaults)); // the fault flags, which a run owns
    std::feclearexcept(FE_ALL_EXCEPT);

    for (int r = 0; r <= 50; ++r) {
        const TStateVector& row = s.Solution[static_cast<std::size_t>(r)];
        Check(RowUntouched(row) != (ran && r <= numReturn));
        if (!ran || r > numReturn) continue;
        for (std::size_t i = 0; i <= kMaxEquations; ++i) Check(std::isfinite(row[i]));
        for (std::size_t i = kMaxEquations + 1; i < row.size(); ++i) Check(row[i] == 0.0);
    }
    if (ran) {
        const TStateVector& first = s.Solution[0];
        Check(first[0] == low);
        for (std::size_t i = 1; i <= kMaxEquations; ++i)
            Check(std::memcmp(&first[i], &s.InitialValues[i], sizeof(double)) == 0);
        (void)s.ResultText(sep);
    }

    // The same system walked, and generated, from the same starting state.
    const TypedSystem walked(formulas, sep, s.NumEq, TypedSystem::Evaluation::Walk);
    Control c1(stopAt), c2(stopAt);
    const Outcome generated = Run(*s.Typed, s.InitialValues, numEq, numReturn, low, high, steps, longRun ? &c1 : nullptr);
    const Outcome walk = Run(walked, s.InitialValues, numEq, numReturn, low, high, steps, longRun ? &c2 : nullptr);
    std::feclearexcept(FE_ALL_EXCEPT);
    Check(Same(generated, walk));
    Check(generated.ran == ran);

    // A fault named in an equation is muparser's there, and none before it.
    if (generated.fault && generated.equation != 0) {
        const double h = (high - low) / steps;
        const int flags = ReferenceFlags(formulas, sep, generated.state, h, generated.equation);
        std::feclearexcept(FE_ALL_EXCEPT);
        Check(flags > 0);
        Check((flags & FlagOf(*generated.fault)) != 0);
    }

    if (ran && !longRun) {
        try {
            const AccuracyEstimate estimate = RunAccuracyCheck(s);
            Check(estimate.errors.size() == static_cast<std::size_t>(numEq));
            // Not NaN; infinite only where the two last rows are too far apart
            // for their difference (the estimate's own arithmetic is plain).
            for (double e : estimate.errors) Check(e >= 0.0);
        } catch (const platform::Error&) {
            // too many steps to double, or a fault with twice the steps
        }
        std::feclearexcept(FE_ALL_EXCEPT);
    }
    return 0;
}
