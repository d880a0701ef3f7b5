#pragma once
// The whole solver as a template over its evaluator, the code that computes
// one stage's slopes: the checks, the fault scope, the step, the stepping and
// the copy-out are written once here. The arithmetic is a policy too: the
// plain one runs every step, the checked one replays a step whose flags show
// a fault, to name the first faulting operation. Each state goes to an
// observer that keeps what it needs. A caller uses the contracts, TableEval,
// the equation counts and SolveRK4With; the rest is in `detail`.

#include "odesolve/solver/initval.h"
#include "odesolve/solver/plot_trace.h"
#include "odesolve/solver/return_points.h"
#include "platform/fpfault.h"

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace odesolve {

using TSlopes = std::array<double, kMaxEquations + 1>; // [1..10]; [0] never set or read

// What the stepping takes, as the compiler checks it.

// An evaluator computes one stage's ten slopes, k[i] := h * (right-hand side
// i)(v) for i = 1..10 whatever NumEq is, in the plain arithmetic or the
// checked one, and says whether its faults all show in the SSE flags.
template <class E>
concept Evaluator = requires(const E& e, const TStateVector& v, double h, TSlopes& k) {
    { E::kSseOnly } -> std::convertible_to<bool>;
    e.template EvalDerivatives<platform::fp::PlainArith>(v, h, k);
    e.template EvalDerivatives<platform::fp::CheckedArith>(v, h, k);
};

// A step made by an evaluator of whole steps: x and y1..y10 after it, and
// the x of its middle stages.
struct StepRecord {
    std::array<double, kMaxEquations + 1> state;
    double xHalf;
};

// An evaluator may make steps in the plain arithmetic itself, many at once,
// for some counts of equations: StepsWhole(numEq) says where, and
// WholeSteps(cur, records, count, h) makes count steps of h, the first from
// cur and each next from the one before, each component by Rk4Step's
// operations in its order, raising the same flags. Each record comes with
// its step's x and middle x and y(numEq + 1)..y10 as in cur; the steps
// write y1..y(numEq).
template <class Eval>
concept MakesWholeSteps = requires(const Eval& e, const TStateVector& v, StepRecord* r, std::int64_t m, double h) {
    { e.StepsWhole(1) } -> std::convertible_to<bool>;
    e.WholeSteps(v, r, m, h);
};

// An observer is handed every state of a run in step order, step 0 included.
template <class O>
concept StateObserver = std::invocable<O&, std::int64_t, const TStateVector&>;

// A run control gives the steps to go before it is asked again, and then
// whether to go on; kActive false means it is never asked.
template <class C>
concept SteppingControl = requires(C& c, const C& seen, std::int64_t n) {
    { C::kActive } -> std::convertible_to<bool>;
    { seen.Stretch() } -> std::convertible_to<std::int64_t>;
    { c.Continue(n, n) } -> std::convertible_to<bool>;
};

// The number of equations, and a walk over 1..n in order.
template <class C>
concept EquationCount = requires(const C& c) {
    { c() } -> std::convertible_to<int>;
    c.ForEach([](int) {});
};

// Evaluates a table of right-hand sides.
struct TableEval {
    // The entries are unknown functions: their flags are read in full.
    static constexpr bool kSseOnly = false;
    const TDerivTable& table;

    // One table entry on one state.
    template <class A>
    static double CallDeriv(const TStateVector& v, TDerivFunc f)
    {
        return A::Call(f, v);
    }

    template <class A>
    void EvalDerivatives(const TStateVector& v, double h, TSlopes& k) const
    {
        for (int i = 0; i < kMaxEquations; ++i) {
            const double f = CallDeriv<A>(v, table[static_cast<std::size_t>(i)]);
            k[static_cast<std::size_t>(i) + 1] = A::Mul(h, f);
        }
    }
};

// The number of equations, known only at run time...
struct EqCount {
    int n;
    int operator()() const { return n; }
    // f(i) for i = 1..n, in that order.
    template <class F>
    void ForEach(F f) const
    {
        for (int i = 1; i <= n; ++i) f(i);
    }
};

// ...or at compile time, with the loop over the equations written out: at
// -O2 the compiler does not unroll even a loop of three on its own, and a
// loop keeps the stage values in memory between the stages.
template <int N>
struct FixedEqCount {
    constexpr int operator()() const { return N; }
    template <class F>
    void ForEach(F f) const
    {
        [&]<int... I>(std::integer_sequence<int, I...>) { (f(I + 1), ...); }(std::make_integer_sequence<int, N>{});
    }
};

// The stepping's own parts: what the public names above and below are made of.
namespace detail {

struct Rk4Work {
    TStateVector stage;
    TSlopes k1, k2, k3, k4;
};

// Where x goes from one step to the next: a policy of the evaluator.
// By repeated addition, x(n) = x(n-1) + h, as the built-in model's design has
// it (its rows stay bit for bit as they were).
struct XByAddition {
    double x0, h, upper;
    std::int64_t last;
    template <class A>
    double At(std::int64_t, double previous) const { return A::Add(previous, h); }
};

// Afresh on the grid, x(n) = x0 + n h, so that x does not drift over many
// steps; the last step lands on the upper limit itself.
struct XOnGrid {
    double x0, h, upper;
    std::int64_t last;
    template <class A>
    double At(std::int64_t n, double) const
    {
        return n == last ? upper : A::Add(x0, A::Mul(static_cast<double>(n), h));
    }
};

// An evaluator may choose the grid with `static constexpr bool kXOnGrid = true`.
template <class Eval>
concept ChoosesXOnGrid = Eval::kXOnGrid;

template <class Eval>
using XRuleOf = std::conditional_t<ChoosesXOnGrid<Eval>, XOnGrid, XByAddition>;

// An evaluator may name the faults of the step's own arithmetic, found by
// the replay: ThrowStepFault(fault, i, x) for component i (0: x) of a stage
// value or of the update in the step from x, ThrowWidthFault(fault) for
// UpperLimit - LowLimit. Without them those faults are reported bare.
template <class Eval>
concept NamesStepFaults = requires(const Eval& e, platform::FloatFault f) {
    e.ThrowStepFault(f, 1, 0.0);
    e.ThrowWidthFault(f);
};

// f(), component i's arithmetic in the step from x; in the replay of an
// evaluator that names the step's faults, a fault names i and x.
template <class A, class Eval, class F>
[[gnu::always_inline]] inline double StepValue(const Eval& eval, int i, double x, F f)
{
    if constexpr (std::is_same_v<A, platform::fp::CheckedArith> && NamesStepFaults<Eval>) {
        try {
            return f();
        } catch (const platform::FloatError& e) {
            eval.ThrowStepFault(e.Fault(), i, x);
        }
    } else {
        (void)eval, (void)i, (void)x;
        return f();
    }
}

// next := the state one step of size h after cur, step n of the run, its x
// by the rule xs. The end's x is found where the stepping first needs it,
// after the first two stages, so that a replay meets the faults in their
// order. Elements of next above numEq are left as they are (the caller keeps
// them equal to cur's).
template <class A, class Eval, class Count, class XRule>
[[gnu::always_inline]] inline void Rk4Step(const TStateVector& cur, TStateVector& next, Rk4Work& w, double h, double half,
                    const XRule& xs, std::int64_t n, Count count, const Eval& eval)
{
    TStateVector& s = w.stage;
    const double x = cur[0];
    eval.template EvalDerivatives<A>(cur, h, w.k1);
    s[0] = StepValue<A>(eval, 0, x, [&] { return A::Add(cur[0], half); });
    count.ForEach([&](int i) {
        s[i] = StepValue<A>(eval, i, x, [&] { return A::Add(cur[i], A::Mul(0.5, w.k1[i])); });
    });
    eval.template EvalDerivatives<A>(s, h, w.k2);
    count.ForEach([&](int i) {
        s[i] = StepValue<A>(eval, i, x, [&] { return A::Add(cur[i], A::Mul(0.5, w.k2[i])); });
    });
    eval.template EvalDerivatives<A>(s, h, w.k3);
    const double xEnd = StepValue<A>(eval, 0, x, [&] { return xs.template At<A>(n, cur[0]); });
    s[0] = xEnd;
    count.ForEach([&](int i) { s[i] = StepValue<A>(eval, i, x, [&] { return A::Add(cur[i], w.k3[i]); }); });
    eval.template EvalDerivatives<A>(s, h, w.k4);
    next[0] = xEnd;
    count.ForEach([&](int i) {
        next[i] = StepValue<A>(eval, i, x, [&] {
            const double twoK2 = A::Mul(2.0, w.k2[i]);
            const double a = A::Add(w.k1[i], twoK2);
            const double twoK3 = A::Mul(2.0, w.k3[i]);
            const double b = A::Add(a, twoK3);
            const double c = A::Add(b, w.k4[i]);
            const double d = A::Div(c, 6.0);
            return A::Add(cur[i], d);
        });
    });
}

// The step in the checked arithmetic, out of the loop: written into it, the
// stage values would go through memory in the plain step too.
template <class Eval, class Count, class XRule>
[[gnu::noinline, gnu::cold]] void ReplayStep(const TStateVector& cur, TStateVector& next, Rk4Work& w, double h,
                                            double half, const XRule& xs, std::int64_t n, Count count,
                                            const Eval& eval)
{
    Rk4Step<platform::fp::CheckedArith>(cur, next, w, h, half, xs, n, count, eval);
}

// No progress reports: the loop pays nothing for them.
struct NoControl {
    static constexpr bool kActive = false;
    std::int64_t Stretch() const { return 0; }
    bool Continue(std::int64_t, std::int64_t) { return true; }
};

// Checks by the clock, not by a count of steps: the steps between two
// checks grow or shrink so that each stretch takes about kCheckEveryNs,
// whatever a step costs. The clock is read once per stretch, never per step.
struct ReportTo {
    static constexpr bool kActive = true;
    static constexpr std::int64_t kCheckEveryNs = 10'000'000;
    static constexpr std::int64_t kMaxStretch = std::int64_t{1} << 24;
    TRunControl& control;
    std::int64_t stretch = 1; // the first step alone shows what a step costs
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

    // The steps to go before the next check.
    std::int64_t Stretch() const { return stretch; }

    bool Continue(std::int64_t done, std::int64_t total)
    {
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(now - since).count();
        // Grown slowly, shrunk at once: a stretch that took far too long
        // says at once how many steps fit.
        if (took < kCheckEveryNs / 2 && stretch < kMaxStretch) stretch *= 2;
        else if (took > 2 * kCheckEveryNs) stretch = std::max<std::int64_t>(1, stretch * kCheckEveryNs / took);
        const bool goOn = control.Continue(done, total);
        since = std::chrono::steady_clock::now(); // the caller's own time is not the stepping's
        return goOn;
    }
};

// An evaluator may have the flags tested once per block of steps, with
// `static constexpr std::int64_t kStepsPerFlagTest`: a test waits for every
// operation before it, which costs a cheap stage much more than an
// expensive one. Else they are tested after every step.
template <class Eval>
constexpr std::int64_t StepsPerFlagTest = 1;
template <class Eval>
    requires(Eval::kStepsPerFlagTest >= 1)
constexpr std::int64_t StepsPerFlagTest<Eval> = Eval::kStepsPerFlagTest;

template <class Eval>
int RaisedBy() noexcept
{
    return Eval::kSseOnly ? platform::fp::RaisedSseFaults() : platform::fp::RaisedFaults();
}

// Steps from..to again from `from`'s state, the flags tested after each
// step, and throws the first fault of the first step that raised one (what
// it raised if its replay finds none; `raised` if none does, as when the
// flags came from outside the stepping).
template <class Eval, class Count, class XRule>
[[noreturn, gnu::noinline, gnu::cold]] void ThrowFirstFault(const TStateVector& start, std::int64_t from,
                                                           std::int64_t to, int raised, Count count, double h,
                                                           double half, const XRule& xs, const Eval& eval)
{
    using namespace platform::fp;
    ClearFaults();
    TStateVector a = start, b = start;
    Rk4Work w;
    w.stage = start;
    TStateVector* cur = &a;
    TStateVector* next = &b;
    for (std::int64_t n = from + 1; n <= to; ++n) {
        Rk4Step<PlainArith>(*cur, *next, w, h, half, xs, n, count, eval);
        Publish(next);
        Publish(&w);
        if (const int stepRaised = RaisedBy<Eval>()) {
            ClearFaults();
            Rk4Step<CheckedArith>(*cur, *next, w, h, half, xs, n, count, eval);
            ThrowFault(stepRaised); // the replay found nothing: report what the step raised
        }
        std::swap(cur, next);
    }
    ThrowFault(raised);
}

// Steps numIntervals times from init, handing each state (step 0 included)
// to observe(step, state); x follows the evaluator's rule and the last state's
// x is `upper` on the grid. Flags are tested once per block of steps (see
// StepsPerFlagTest), before the run control is asked and at the end: a block that raised one is
// stepped again from its start, testing each step, and the first faulting
// step is replayed operation by operation, which throws the first fault.
// An evaluator that makes whole steps (MakesWholeSteps) makes each block's
// at once.
// The states of a block that faults have been observed by then: the
// observer keeps nothing of a run that fails. Call inside a
// platform::fp::FaultScope.
template <Evaluator Eval, StateObserver Observer, SteppingControl Control, EquationCount Count>
void IntegrateFixed(const TStateVector& init, Count numEq, double h, double upper, std::int64_t numIntervals,
                    const Eval& eval, Observer& observe, Control& control)
{
    using namespace platform::fp;
    using XRule = XRuleOf<Eval>;
    constexpr std::int64_t kBlock = StepsPerFlagTest<Eval>;
    TStateVector a = init, b = init;
    Rk4Work w;
    w.stage = init; // elements above numEq keep the current state's values
    TStateVector* cur = &a;
    TStateVector* next = &b;
    const double half = CheckedArith::Div(h, 2.0);
    const XRule xs{init[0], h, upper, numIntervals};
    TStateVector blockStart = init;
    std::int64_t blockFrom = 0, untilTest = kBlock;
    // The block's test; a block of one step is tested before the swap.
    const auto test = [&](std::int64_t n) {
        if constexpr (kBlock > 1) {
            if (const int raised = RaisedBy<Eval>())
                ThrowFirstFault(blockStart, blockFrom, n, raised, numEq, h, half, xs, eval);
            blockStart = *cur;
            blockFrom = n;
            untilTest = kBlock;
        }
    };
    observe(0, *cur);
    std::int64_t untilCheck = control.Stretch();
    if constexpr (kBlock > 1 && MakesWholeSteps<Eval>) {
        if (eval.StepsWhole(numEq())) {
            // The evaluator's steps, as many at once as reach the next test
            // of the flags or turn of the control, their states then
            // observed in order.
            std::array<StepRecord, kBlock> made;
            for (StepRecord& r : made) std::copy_n(init.begin(), r.state.size(), r.state.begin());
            for (std::int64_t n = 1; n <= numIntervals;) {
                std::int64_t count = std::min(untilTest, numIntervals - n + 1);
                if constexpr (Control::kActive) count = std::min(count, untilCheck);
                double x = (*cur)[0];
                for (std::int64_t j = 0; j < count; ++j) {
                    StepRecord& r = made[static_cast<std::size_t>(j)];
                    r.xHalf = PlainArith::Add(x, half);
                    x = r.state[0] = xs.template At<PlainArith>(n + j, x);
                }
                eval.WholeSteps(*cur, made.data(), count, h);
                for (std::int64_t j = 0; j < count; ++j) {
                    const StepRecord& r = made[static_cast<std::size_t>(j)];
                    (*cur)[0] = r.state[0];
                    numEq.ForEach([&](int i) { (*cur)[static_cast<std::size_t>(i)] = r.state[static_cast<std::size_t>(i)]; });
                    observe(n + j, *cur);
                }
                n += count;
                untilTest -= count;
                if (untilTest == 0) test(n - 1);
                if constexpr (Control::kActive) {
                    untilCheck -= count;
                    if (untilCheck == 0) {
                        test(n - 1);
                        const bool goOn = control.Continue(n - 1, numIntervals);
                        ClearFaults(); // whatever the caller's code raised is not the run's
                        if (!goOn) throw SolveCancelled();
                        untilCheck = control.Stretch();
                    }
                }
            }
            test(numIntervals);
            return;
        }
    }
    for (std::int64_t n = 1; n <= numIntervals; ++n) {
        Rk4Step<PlainArith>(*cur, *next, w, h, half, xs, n, numEq, eval);
        Publish(next);
        Publish(&w);
        if constexpr (kBlock == 1) {
            if (const int raised = RaisedBy<Eval>()) {
                ClearFaults();
                ReplayStep(*cur, *next, w, h, half, xs, n, numEq, eval);
                ThrowFault(raised); // the replay found nothing: report what the step raised
            }
        }
        std::swap(cur, next);
        observe(n, *cur);
        if (kBlock > 1 && --untilTest == 0) test(n);
        if constexpr (Control::kActive) {
            if (--untilCheck == 0) {
                test(n);
                const bool goOn = control.Continue(n, numIntervals);
                ClearFaults(); // whatever the caller's code raised is not the run's
                if (!goOn) throw SolveCancelled();
                untilCheck = control.Stretch();
            }
        }
    }
    test(numIntervals);
}

// Hands each state to the returned rows and to the plot's trace.
template <class Count>
struct RowsAndTrace {
    ReturnPoints& rows;
    PlotTrace& trace;
    Count count;
    void operator()(std::int64_t step, const TStateVector& state)
    {
        rows(step, state);
        trace.Observe(step, state, count);
    }
};

// The stepping for one evaluator: rows 0..numReturn of `rows`, and what the
// plot keeps into trace if there is one (a run without pays nothing for it).
template <Evaluator Eval, EquationCount Count>
void RunSteps(const Eval& eval, Count numEq, const TStateVector& init, std::int32_t numReturn,
              double h, double upper, std::int32_t numIntervals, TSolutionMatrix& rows, TRunControl* control,
              PlotTrace* trace = nullptr)
{
    ReturnPoints keep(numIntervals, numReturn, rows);
    const auto run = [&](auto& observe) {
        if (control) {
            ReportTo report{*control};
            IntegrateFixed(init, numEq, h, upper, numIntervals, eval, observe, report);
        } else {
            NoControl none;
            IntegrateFixed(init, numEq, h, upper, numIntervals, eval, observe, none);
        }
    };
    if (trace) {
        trace->Start(numEq(), numIntervals);
        // However the run ends, the trace's orbits are covered by then.
        struct Finish {
            PlotTrace& trace;
            ~Finish() { trace.Finish(); }
        } finish{*trace};
        RowsAndTrace<Count> both{keep, *trace, numEq};
        run(both);
    } else {
        run(keep);
    }
}

} // namespace detail

// SolveSystemRK4 for any evaluator (see initval.h): CheckInputs, then the
// step and the stepping inside a fault scope; Solution is written only when
// the whole run succeeds. trace, if any, gets what the plot keeps of it
// (filled as it goes: the caller keeps it only from a run that succeeded).
template <Evaluator Eval, EquationCount Count>
void SolveRK4With(const Eval& eval, Count numEq, const TStateVector& InitialValues,
                  std::int32_t NumReturn, double LowLimit, double UpperLimit,
                  std::int32_t NumIntervals, TSolutionMatrix& Solution, std::uint8_t& SolveError,
                  TRunControl* control, PlotTrace* trace = nullptr)
{
    using namespace platform::fp;
    SolveError = CheckInputs(numEq(), NumReturn, LowLimit, UpperLimit, NumIntervals);
    if (SolveError != kSolveOk) return;

    FaultScope scope;
    double width = 0.0;
    if constexpr (detail::NamesStepFaults<Eval>) {
        try {
            width = CheckedArith::Sub(UpperLimit, LowLimit);
        } catch (const platform::FloatError& e) {
            eval.ThrowWidthFault(e.Fault());
        }
    } else {
        width = CheckedArith::Sub(UpperLimit, LowLimit);
    }
    const double h = CheckedArith::Div(width, static_cast<double>(NumIntervals));

    TSolutionMatrix rows;
    detail::RunSteps(eval, numEq, InitialValues, NumReturn, h, UpperLimit, NumIntervals, rows, control, trace);
    for (std::int32_t r = 0; r <= NumReturn; ++r) Solution[static_cast<std::size_t>(r)] = rows[static_cast<std::size_t>(r)];
}

} // namespace odesolve
