// Arbitrary formula and starting-value texts, up to the formulas' length
// limit, through the session to a run over an interval of any size: never a
// crash or a sanitizer report; either one of the platform's errors, with the
// rows untouched, or rows 0..NumReturn written, finite, with the state beyond
// y10 as it started and row 0 the starting state. Besides:
// - the rows are those of the method written out here with muparser's own
//   evaluation of the texts, bit for bit: the same IEEE operations in the
//   same order (&& and || skip what muparser evaluates, which changes no
//   value); so are single stages at states where values meet (all 0, all 1,
//   all at each number the formulas write);
// - the generated code and the walk give the same rows bit for bit, or the
//   same fault at the same equation and stage state;
// - every fault of a typed run says where: in a formula (its equation and
//   stage), in the step's own arithmetic (its component and x), or in the
//   interval's width, which overflows;
// - a fault named in an equation is one that muparser's own evaluator,
//   given that stage state, raises there and in no equation before it
//   (unless that one skips a side of && or ||, which muparser evaluates);
//   and, where no formula skips, every fault is the first the method
//   written out meets, at the same equation or component and state;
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

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace odesolve;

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
    int equation = 0;  // of a fault in a formula
    int component = -1; // of a fault in the step's own arithmetic (0: x)
    std::string message;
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
        out.fault = e.Fault();
        out.equation = e.Equation();
        out.state = e.State();
        out.message = e.what();
    } catch (const StepFault& e) {
        out.fault = e.Fault();
        out.component = e.Component();
        out.state[0] = e.X();
        out.message = e.what();
    } catch (const platform::FloatError& e) {
        out.fault = e.Fault();
        out.message = e.what();
    } catch (const SolveCancelled&) {
        out.cancelled = true;
    }
    return out;
}

bool Same(const Outcome& a, const Outcome& b)
{
    return a.ran == b.ran && a.cancelled == b.cancelled && a.fault == b.fault && a.equation == b.equation
           && a.component == b.component && a.message == b.message && std::memcmp(&a.state, &b.state, sizeof a.state) == 0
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

using Slopes = std::array<double, kMaxEquations + 1>;

bool Skips(const std::string& text)
{
    return text.find("&&") != std::string::npos || text.find("||") != std::string::npos;
}

// Up to eight distinct finite numbers that formulas 1..numEq write.
std::vector<double> NumbersIn(const TEquationTexts& texts, int numEq, char dec)
{
    std::vector<double> out;
    for (int e = 1; e <= numEq && out.size() < 8; ++e) {
        const std::string& t = texts[static_cast<std::size_t>(e - 1)];
        for (std::size_t p = 0; p < t.size() && out.size() < 8;) {
            const bool starts = std::isdigit(static_cast<unsigned char>(t[p]))
                                && (p == 0 || !(std::isalnum(static_cast<unsigned char>(t[p - 1])) || t[p - 1] == '_'));
            if (!starts) {
                ++p;
                continue;
            }
            std::string number;
            for (; p < t.size() && (std::isdigit(static_cast<unsigned char>(t[p])) || t[p] == dec); ++p)
                number += t[p] == dec ? '.' : t[p];
            const double v = std::strtod(number.c_str(), nullptr);
            if (std::isfinite(v) && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        }
    }
    return out;
}

// muparser's own evaluation of equations 1..numEq, as the typed system
// defines them: one parser for each, bound to the stage's state and to the
// f found before it; a blank formula is 0 and so is every equation above numEq.
class MuparserSystem {
public:
    MuparserSystem(const TEquationTexts& texts, const std::string& sep, int numEq) : texts_(texts)
    {
        const char dec = sep == "," ? ',' : '.';
        for (int e = 1; e <= numEq; ++e) {
            const std::string& text = texts[static_cast<std::size_t>(e - 1)];
            if (text.find_first_not_of(' ') == std::string::npos) continue;
            auto p = std::make_unique<mu::Parser>();
            p->EnableOptimizer(false);
            p->SetDecSep(dec);
            p->SetThousandsSep(0);
            p->SetArgSep(dec == ',' ? ';' : ',');
            c_library::DefineOn(*p);
            for (const char* name : {"pi", "_pi"}) p->DefineConst(name, 3.141592653589793238462643);
            p->DefineVar("x", &state_[0]);
            for (int i = 1; i <= kMaxEquations; ++i) p->DefineVar("y" + std::to_string(i), &state_[i]);
            for (int j = 1; j < e; ++j) p->DefineVar("f" + std::to_string(j), &found_[j]);
            p->SetExpr(text);
            p->Eval(); // parsed now, while the separators are these
            parsers_[static_cast<std::size_t>(e - 1)] = std::move(p);
        }
    }

    // k[e] := h * f_e(v) for e = 1..10 in order; flags[e]: the fault flags
    // equation e raised, each cleared first.
    void Stage(const TStateVector& v, double h, Slopes& k, int* flags = nullptr)
    {
        for (int i = 0; i <= kMaxEquations; ++i) state_[i] = v[static_cast<std::size_t>(i)];
        for (int e = 1; e <= kMaxEquations; ++e) {
            std::feclearexcept(FE_ALL_EXCEPT);
            mu::Parser* p = parsers_[static_cast<std::size_t>(e - 1)].get();
            volatile double value = p ? p->Eval() : 0.0;
            volatile double hv = h;
            k[static_cast<std::size_t>(e)] = hv * value;
            if (e < kMaxEquations) found_[e] = value;
            if (flags) flags[e] = std::fetestexcept(kFaults);
        }
        std::feclearexcept(FE_ALL_EXCEPT);
    }

    // Whether equation e's formula skips a side muparser evaluates.
    bool SkipsIn(int e) const { return Skips(texts_[static_cast<std::size_t>(e - 1)]); }

private:
    TEquationTexts texts_;
    std::array<std::unique_ptr<mu::Parser>, kMaxEquations> parsers_;
    double state_[kMaxEquations + 1] = {};
    double found_[kMaxEquations + 1] = {};
};

// The flags equation eq raised under muparser at v, or -1 when an equation
// before it raised one that it does not skip.
int ReferenceFlags(MuparserSystem& reference, const TStateVector& v, double h, int eq)
{
    Slopes k{};
    int flags[kMaxEquations + 1] = {};
    reference.Stage(v, h, k, flags);
    for (int e = 1; e < eq; ++e)
        if (flags[e] && !reference.SkipsIn(e)) return -1;
    return flags[eq];
}

// The classical method as written out, over muparser's values: the rows
// 0..numReturn (row r the state after step ceil(r N / R)), x on the grid
// x0 + n h with the last step at `high`; and the first fault in the order
// the run meets them, with the flags tested after each equation and after
// each component's part of the step.
struct ReferenceRun {
    TSolutionMatrix rows;
    bool faulted = false;
    int flags = 0;
    int equation = 0;     // of a fault in a formula...
    int component = -1;   // ...or in the step's own arithmetic (0: x), else the width's
    TStateVector state{}; // the stage's state; for the step's own, x the step starts from
};

// With meetFaults false the flags are not looked at: muparser evaluates what
// && and || skip, and its faults there are no run's.
ReferenceRun RunReference(MuparserSystem& reference, const TStateVector& init, int numEq, int numReturn,
                          double low, double high, int steps, bool meetFaults)
{
    ReferenceRun run;
    for (TStateVector& row : run.rows) row.fill(kUntouched);
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double width = high - low;
    if (std::fetestexcept(kFaults)) {
        run.faulted = true;
        run.flags = std::fetestexcept(kFaults);
        std::feclearexcept(FE_ALL_EXCEPT);
        return run;
    }
    const double h = width / steps;
    const double half = h / 2;
    TStateVector cur = init, s = init, next = init;
    Slopes k1{}, k2{}, k3{}, k4{};
    int flags[kMaxEquations + 1] = {};
    int row = 0;
    auto keep = [&](std::int64_t n, const TStateVector& state) {
        while (row <= numReturn && (static_cast<std::int64_t>(row) * steps + numReturn - 1) / numReturn == n)
            run.rows[static_cast<std::size_t>(row++)] = state;
    };
    // false: the stage at v faulted, now recorded.
    auto stage = [&](const TStateVector& v, Slopes& k) {
        reference.Stage(v, h, k, flags);
        if (!meetFaults) return true;
        for (int e = 1; e <= kMaxEquations; ++e)
            if (flags[e]) {
                run.faulted = true;
                run.flags = flags[e];
                run.equation = e;
                run.state = v;
                return false;
            }
        return true;
    };
    // false: component i's part of the step from x faulted, now recorded.
    auto part = [&](int i, double x) {
        const int raised = std::fetestexcept(kFaults);
        std::feclearexcept(FE_ALL_EXCEPT);
        if (!raised || !meetFaults) return true;
        run.faulted = true;
        run.flags = raised;
        run.component = i;
        run.state[0] = x;
        return false;
    };
    keep(0, cur);
    for (int n = 1; n <= steps; ++n) {
        const double x = cur[0];
        if (!stage(cur, k1)) return run;
        s[0] = cur[0] + half;
        if (!part(0, x)) return run;
        for (int i = 1; i <= numEq; ++i) {
            s[i] = cur[i] + 0.5 * k1[i];
            if (!part(i, x)) return run;
        }
        if (!stage(s, k2)) return run;
        for (int i = 1; i <= numEq; ++i) {
            s[i] = cur[i] + 0.5 * k2[i];
            if (!part(i, x)) return run;
        }
        if (!stage(s, k3)) return run;
        const double xEnd = n == steps ? high : low + static_cast<double>(n) * h;
        if (!part(0, x)) return run;
        s[0] = xEnd;
        for (int i = 1; i <= numEq; ++i) {
            s[i] = cur[i] + k3[i];
            if (!part(i, x)) return run;
        }
        if (!stage(s, k4)) return run;
        next[0] = xEnd;
        for (int i = 1; i <= numEq; ++i) {
            next[i] = cur[i] + (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]) / 6.0;
            if (!part(i, x)) return run;
        }
        cur = next;
        keep(n, cur);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    return run;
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

    // Every fault says where: a formula, a component of the step, or the width.
    if (generated.fault) {
        const bool inFormula = generated.equation >= 1 && generated.equation <= numEq;
        const bool inStep = generated.component >= 0 && generated.component <= numEq;
        const bool inWidth = generated.equation == 0 && generated.component < 0 && std::isinf(high - low)
                             && generated.message.rfind("UpperLimit - LowLimit: ", 0) == 0;
        std::feclearexcept(FE_ALL_EXCEPT);
        Check(inFormula || inStep || inWidth);
        Check(generated.message.find(" at x = ") != std::string::npos || inWidth);
    }

    MuparserSystem reference(formulas, sep, numEq);
    // A fault named in an equation is muparser's there, and none before it.
    if (generated.fault && generated.equation != 0) {
        const double h = (high - low) / steps;
        const int flags = ReferenceFlags(reference, generated.state, h, generated.equation);
        Check(flags > 0);
        Check((flags & FlagOf(*generated.fault)) != 0);
    }

    // Single stages where values meet, as comparisons care: every value 0,
    // every value 1, x at either end with the starting y's, and every value
    // at each number the formulas write. Where ours
    // finds no fault the slopes are muparser's bit for bit; where it finds
    // one, muparser raises it in that equation.
    {
        volatile double width = high - low;
        const double h = std::isfinite(width) ? width / steps : 1.0;
        std::vector<TStateVector> states(4, s.InitialValues);
        states[0].fill(0.0);
        states[1].fill(1.0);
        states[2][0] = low;
        states[3][0] = high;
        // Every value at each number the formulas write, as in x < 0.6.
        for (double c : NumbersIn(formulas, numEq, sep == "," ? ',' : '.')) {
            states.emplace_back();
            states.back().fill(c);
        }
        for (const TStateVector& v : states) {
            Slopes ours{}, theirs{};
            int faultAt = 0;
            std::optional<platform::FloatFault> fault;
            bool named = true;
            try {
                s.Typed->StageSlopes(v, h, ours);
            } catch (const FormulaFault& e) {
                faultAt = e.Equation();
                fault = e.Fault();
            } catch (const platform::FloatError&) {
                named = false;
            }
            std::feclearexcept(FE_ALL_EXCEPT);
            Check(named); // a stage's fault names its equation
            if (fault) {
                const int flags = ReferenceFlags(reference, v, h, faultAt);
                Check(flags > 0 && (flags & FlagOf(*fault)) != 0);
                continue;
            }
            reference.Stage(v, h, theirs);
            for (std::size_t e = 1; e <= kMaxEquations; ++e)
                Check(std::memcmp(&ours[e], &theirs[e], sizeof(double)) == 0);
        }
    }

    // The rows are muparser's, through the method written out, bit for bit;
    // a fault is the first that the method meets, where it meets it (unless
    // some formula skips what muparser evaluates, which may fault there).
    if (!generated.cancelled) {
        bool skips = false;
        for (int e = 1; e <= numEq; ++e) skips = skips || reference.SkipsIn(e);
        const ReferenceRun expected =
            RunReference(reference, s.InitialValues, numEq, numReturn, low, high, steps, !skips);
        if (ran) {
            Check(!expected.faulted);
            for (int r = 0; r <= numReturn; ++r)
                Check(std::memcmp(&expected.rows[static_cast<std::size_t>(r)],
                                  &s.Solution[static_cast<std::size_t>(r)], sizeof(TStateVector)) == 0);
        } else if (generated.fault && !skips) {
            Check(expected.faulted);
            Check((expected.flags & FlagOf(*generated.fault)) != 0);
            Check(expected.equation == generated.equation && expected.component == generated.component);
            if (expected.equation != 0)
                Check(std::memcmp(&expected.state, &generated.state, sizeof expected.state) == 0);
            if (expected.component >= 0)
                Check(std::memcmp(&expected.state[0], &generated.state[0], sizeof(double)) == 0);
        }
    }

    if (ran && !longRun) {
        try {
            const AccuracyEstimate estimate = RunAccuracyCheck(s);
            Check(estimate.errors.size() == static_cast<std::size_t>(numEq));
            // Finite: the estimate's arithmetic is checked as the run's is, so
            // rows too far apart for their difference are a clear error.
            for (double e : estimate.errors) Check(std::isfinite(e) && e >= 0.0);
            if (estimate.order) Check(std::isfinite(*estimate.order));
        } catch (const platform::Error&) {
            // too many steps to double, or a fault with twice the steps
        }
        std::feclearexcept(FE_ALL_EXCEPT);
    }
    return 0;
}
