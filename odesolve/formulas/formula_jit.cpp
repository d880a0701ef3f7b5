#include "odesolve/formulas/formula_jit.h"

#if defined(__x86_64__) && defined(ODESOLVE_HAVE_XBYAK)
#define ODESOLVE_GENERATES_CODE 1
#endif

#ifdef ODESOLVE_GENERATES_CODE
#include "platform/fpfault.h"

#include <xbyak/xbyak.h>

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <variant>
#endif

#ifdef ODESOLVE_GENERATES_CODE

namespace odesolve {

namespace {

using namespace Xbyak;

// Pages of our own (the library's default allocator keeps a process-wide
// table that is not safe to use from two threads), readable and writable
// until the code is complete.
class CodePages : public Allocator {
public:
    uint8_t* alloc(size_t size) override
    {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (size + page - 1) / page * page;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    void free(uint8_t* p) override
    {
        if (p) munmap(p, size_);
    }

private:
    size_t size_ = 0;
};

// Stack values 0..6 live in xmm9..xmm15 (fewer without calls, see
// PlanWithoutCalls), deeper ones in their home cells of the run's storage;
// xmm0 and xmm8 are scratch, xmm0 and on carry a call's arguments. x and
// y1..y6 arrive in xmm1..xmm7 and are read there until the first call.
constexpr int kRegisters = 7;
constexpr int kStateInRegisters = 6; // x and y1..y6 arrive in xmm1..xmm7
constexpr int kMaxArgs = 8; // passed in xmm0..xmm7

// Bytes one step may take at most (a call also spills and reloads the
// registers below its arguments).
std::size_t StepBound(const FormulaStep& s)
{
    const std::size_t spills = static_cast<std::size_t>(std::min(s.depth, kRegisters + 7));
    const bool calls = s.op == FormulaOp::Call || s.op == FormulaOp::CallMany || s.op == FormulaOp::Pow;
    return 96 + (calls ? 18 * spills + 10 * kMaxArgs : 0) + 16; // and a constant
}

// A power of two whose reciprocal is a normal number, itself a power of two.
bool ExactReciprocal(double c)
{
    int exponent = 0;
    const double mantissa = std::frexp(c, &exponent);
    return (mantissa == 0.5 || mantissa == -0.5) && std::isnormal(c) && std::isnormal(1.0 / c);
}

using Fn1 = double (*)(double);
void (*Erased(Fn1 f))() { return reinterpret_cast<void (*)()>(f); }

// The functions whose instruction gives the same bits and flags as the call:
// the library's sqrt (IEEE's correctly rounded square root, as sqrtsd) and
// the formulas' unary minus (a sign flip, raising nothing).
bool IsSqrt(const FormulaStep& s) { return s.op == FormulaOp::Call && s.arg == 1 && s.fn == Erased(::sqrt); }

bool IsNegation(const FormulaStep& s) { return s.op == FormulaOp::Call && s.arg == 1 && s.fn == Erased(Negated); }

bool Jumps(const FormulaStep& s)
{
    return s.op == FormulaOp::Jump || s.op == FormulaOp::JumpIfZero || s.op == FormulaOp::SkipIfZero
           || s.op == FormulaOp::SkipIfNonZero;
}

// landed[i]: some jump of the steps goes on at step i (i = size: the end).
std::vector<bool> JumpTargets(const std::vector<FormulaStep>& steps)
{
    std::vector<bool> landed(steps.size() + 1, false);
    for (const FormulaStep& s : steps)
        if (Jumps(s)) landed[static_cast<std::size_t>(s.arg)] = true;
    return landed;
}

// Whether a step calls into the library in the code generated for it.
bool Calls(const FormulaStep& s)
{
    return ((s.op == FormulaOp::Call && !IsSqrt(s) && !IsNegation(s)) || s.op == FormulaOp::CallMany
            || s.op == FormulaOp::Pow);
}

// f() as the code would compute it, unless it raises a fault, which must
// then be raised where the formula runs.
template <class F>
std::optional<double> FaultFree(F f)
{
    using namespace platform::fp;
    std::fexcept_t saved{};
    std::fegetexceptflag(&saved, kFaultFlags);
    ClearFaults();
    double value = f();
    Pin(value);
    const bool faulted = RaisedFaults() != 0;
    std::fesetexceptflag(&saved, kFaultFlags);
    if (faulted) return std::nullopt;
    return value;
}

// The steps with each operation on numbers alone done once, here: its
// value is the same IEEE operation on the same operands, and one that would
// fault is left to run. Only numbers fold: a state, an fj or a parameter is
// known only when the code runs. Jumps are remapped to the shortened steps;
// no step that a jump lands on is folded away.
std::vector<FormulaStep> Folded(const std::vector<FormulaStep>& steps)
{
    const std::size_t n = steps.size();
    const std::vector<bool> target = JumpTargets(steps);
    std::vector<FormulaStep> out;
    std::vector<bool> landed; // out[j] is where a jump lands
    std::vector<std::size_t> at(n + 1);
    const auto number = [&](std::size_t fromEnd) {
        return out.size() >= fromEnd && out[out.size() - fromEnd].op == FormulaOp::Number;
    };
    for (std::size_t i = 0; i < n; ++i) {
        at[i] = out.size();
        out.push_back(steps[i]);
        landed.push_back(target[i]);
        const FormulaStep& s = out.back();
        std::optional<double> value;
        std::size_t operands = 0;
        if (landed.back()) {
            // kept: a jump lands on it
        } else if ((s.op == FormulaOp::Add || s.op == FormulaOp::Sub || s.op == FormulaOp::Mul
                    || s.op == FormulaOp::Div)
                   && number(2) && number(3) && !landed[out.size() - 2]) {
            const double a = out[out.size() - 3].value, b = out[out.size() - 2].value;
            operands = 2;
            value = FaultFree([&, op = s.op] {
                using A = platform::fp::PlainArith;
                double x = a, y = b;
                platform::fp::Pin(x), platform::fp::Pin(y);
                return op == FormulaOp::Add ? A::Add(x, y) : op == FormulaOp::Sub ? A::Sub(x, y)
                       : op == FormulaOp::Mul ? A::Mul(x, y) : A::Div(x, y);
            });
        } else if ((IsNegation(s) || IsSqrt(s)) && number(2)) {
            const double a = out[out.size() - 2].value;
            operands = 1;
            const auto fn = reinterpret_cast<Fn1>(s.fn);
            value = FaultFree([&] {
                double x = a;
                platform::fp::Pin(x);
                return fn(x);
            });
        }
        if (!value) continue;
        out.resize(out.size() - operands);
        landed.resize(out.size());
        out.back().value = *value; // in the first operand's place, at its depth
    }
    at[n] = out.size();
    for (FormulaStep& s : out)
        if (Jumps(s)) s.arg = static_cast<std::int32_t>(at[static_cast<std::size_t>(s.arg)]);
    return out;
}

// The formulas as the code runs them: folded, and what they need.
struct StageSteps {
    std::array<std::vector<FormulaStep>, kMaxEquations> steps; // [eq - 1], empty for an absent formula
    std::uint32_t readFound = 0;                                // bit j: some formula reads fj
    std::uint32_t readState = 0;                                // bit i: some formula reads x (0) or yi
    bool calls = false;                                         // some step calls the library
    int last = 0;                                               // the last equation with a formula
    int depth = 0;                                              // the most stack slots a formula uses
    int lastCaller = 0;                                         // the last equation whose formula calls
};

StageSteps Prepared(const StageCode::Programs& programs)
{
    StageSteps out;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (!programs[i]) continue;
        out.steps[i] = Folded(programs[i]->steps);
        out.last = static_cast<int>(i) + 1;
        for (const FormulaStep& step : out.steps[i]) {
            if (Calls(step)) {
                out.calls = true;
                out.lastCaller = static_cast<int>(i) + 1;
            }
            if (step.op == FormulaOp::Found) out.readFound |= 1u << step.arg;
            if (step.op == FormulaOp::State) out.readState |= 1u << step.arg;
            out.depth = std::max(out.depth, step.depth + 1);
        }
    }
    return out;
}

// Where the code keeps what lives across the formulas: 0 for memory (h in
// the storage's h cell, a slope in the slopes or a step's slope cells, fj in
// the storage, a step's stage state and sums in their cells).
struct RegisterPlan {
    int h = 0;
    std::array<int, kMaxEquations + 1> slope{};
    std::array<int, kMaxEquations + 1> found{};
    std::array<int, kMaxEquations + 1> start{}; // a step's y1..y10 it starts from, kept from step to step
    std::array<int, kMaxEquations + 1> state{}; // a step's y1..y10 of the stage
    std::array<int, kMaxEquations + 1> sum{};   // a step's k1 + 2 k2 + ... so far
    int stackRegisters = kRegisters;            // stack slots 0.. in xmm9 and on
};

// With calls every register is lost at each call: only the stack has
// registers, spilled around the calls.
RegisterPlan PlanWithCalls() { return {}; }

// Without calls nothing clobbers a register between the formulas: h, k1 and
// k2, the fj read later, then the other slopes get registers from xmm15
// down while at least one stack register is left.
RegisterPlan PlanWithoutCalls(const StageCode::Programs& programs, std::uint32_t readFound)
{
    RegisterPlan plan;
    int reserved = 0;
    const auto next = [&] { return 15 - reserved++; };
    plan.h = next();
    for (int eq = 1; eq <= 2; ++eq)
        if (programs[static_cast<std::size_t>(eq - 1)]) plan.slope[static_cast<std::size_t>(eq)] = next();
    for (int j = 1; j < kMaxEquations && reserved < 6; ++j)
        if (readFound & (1u << j)) plan.found[static_cast<std::size_t>(j)] = next();
    for (int eq = 3; eq <= kMaxEquations && reserved < 6; ++eq)
        if (programs[static_cast<std::size_t>(eq - 1)]) plan.slope[static_cast<std::size_t>(eq)] = next();
    plan.stackRegisters = kRegisters - reserved;
    return plan;
}

// With calls the steps keep y1..y7 of each stage in xmm1..xmm7 as well as
// in their cells (the first stage's in the record the step starts from),
// read there until the stage's first call, and the slopes from the last
// calling formula on in the same registers, which no call clobbers before
// the stage's end.
RegisterPlan StepPlanWithCalls(const StageSteps& prepared, int numEq)
{
    RegisterPlan plan;
    for (int i = 1; i <= std::min(numEq, 7); ++i) {
        plan.state[static_cast<std::size_t>(i)] = i;
        if (i >= prepared.lastCaller) plan.slope[static_cast<std::size_t>(i)] = i;
    }
    return plan;
}

// Without calls the steps keep in registers, as far as they go: the stack's
// top slots, then what carries one step or stage to the next (the y a step
// starts from, the y the formulas read, the slopes, the fj read later), then
// h and the sums, which memory serves as well: nothing waits for their loads.
RegisterPlan StepPlanWithoutCalls(const StageSteps& prepared, int numEq)
{
    constexpr int kFree = 14; // all but the scratch xmm0 and xmm8
    const auto bit = [](std::uint32_t bits, int i) { return ((bits >> i) & 1u) != 0; };
    int chain = 0;
    for (int i = 1; i <= numEq; ++i) chain += 2 + (bit(prepared.readState, i) ? 1 : 0) + (bit(prepared.readFound, i) ? 1 : 0);
    RegisterPlan plan;
    plan.stackRegisters = std::min({prepared.depth, kRegisters, std::max(3, kFree - chain)});
    std::vector<int> free;
    for (int r = 1; r <= 7; ++r) free.push_back(r);
    for (int r = 15; r >= 9 + plan.stackRegisters; --r) free.push_back(r);
    std::size_t used = 0;
    const auto take = [&] { return used < free.size() ? free[used++] : 0; };
    for (int i = 1; i <= numEq; ++i) plan.start[static_cast<std::size_t>(i)] = take();
    for (int i = 1; i <= numEq; ++i)
        if (bit(prepared.readState, i)) plan.state[static_cast<std::size_t>(i)] = take();
    for (int i = 1; i <= numEq; ++i) plan.slope[static_cast<std::size_t>(i)] = take();
    for (int j = 1; j < numEq; ++j)
        if (bit(prepared.readFound, j)) plan.found[static_cast<std::size_t>(j)] = take();
    plan.h = take();
    for (int i = 1; i <= numEq; ++i) plan.sum[static_cast<std::size_t>(i)] = take();
    return plan;
}

class Emitter : public CodeGenerator {
public:
    Emitter(std::size_t size, Allocator* pages) : CodeGenerator(size, DontSetProtectRWE, pages) {}

    void Stage(const StageCode::Programs& programs)
    {
        const StageSteps prepared = Prepared(programs);
        calls_ = prepared.calls;
        plan_ = calls_ ? PlanWithCalls() : PlanWithoutCalls(programs, prepared.readFound);
        Enter();
        for (int i = 0; i <= kMaxEquations; ++i)
            stateHome_[static_cast<std::size_t>(i)] = StateAt(i);
        stateAt_ = stateHome_;
        for (int i = 0; i <= kStateInRegisters; ++i) stateAt_[static_cast<std::size_t>(i)] = Xmm(1 + i);
        const int inPlace = Formulas(prepared);
        ReturnSlopes(programs, inPlace);
        Leave();
        Constants();
    }

    // Whole steps of numEq equations, one after another: four stages, each
    // followed by the sums of the slopes and the next stage's state, the
    // last by the step's state, written to its record, from which the next
    // step starts.
    void Steps(const StageCode::Programs& programs, int numEq)
    {
        const StageSteps prepared = Prepared(programs);
        calls_ = prepared.calls;
        numEq_ = numEq;
        plan_ = calls_ ? StepPlanWithCalls(prepared, numEq) : StepPlanWithoutCalls(prepared, numEq);
        EnterSteps();
        Label step;
        L(step);
        for (int stage = 1; stage <= 4; ++stage) {
            PlaceStage(stage);
            StepFormulas(prepared);
            EndStage(stage, prepared.readState);
        }
        mov(state_, out_);
        add(out_, static_cast<std::uint32_t>(8 * StepCode::kRecordDoubles));
        dec(count_);
        jnz(step, T_NEAR);
        Leave();
        Constants();
    }

private:
    using Slot = std::variant<Xmm, Address>;

    void Enter()
    {
        if (!calls_) {
            movapd(Xmm(plan_.h), xmm0); // nothing is called: the arguments stay where they came
            return;
        }
        Frame();
        movsd(H(), xmm0);
    }

    // The caller's stack may be at any alignment: calls find it 16-byte
    // aligned. The arguments move to registers that calls keep.
    void Frame()
    {
        push(rbp);
        mov(rbp, rsp);
        push(rbx);
        push(r12);
        push(r13);
        push(r14);
        and_(rsp, -16);
        mov(rbx, rdi);
        mov(r12, rsi);
        mov(r13, rdx);
        mov(r14, rcx);
        state_ = rbx;
        out_ = r12;
        cells_ = r13;
        count_ = r14;
    }

    // h to its place, and the first step's y where each step's end leaves
    // them (see FirstStageY).
    void EnterSteps()
    {
        if (calls_) Frame();
        if (plan_.h) movapd(Xmm(plan_.h), xmm0);
        else movsd(H(), xmm0);
        for (int i = 1; i <= numEq_; ++i)
            if (const int reg = FirstStageY(i)) movsd(Xmm(reg), StateAt(i));
    }

    // The register in which a step's end leaves y_i for the next step's
    // first stage, or 0: the one kept from step to step, else the stage
    // state's (with calls, read there until the first stage's first call).
    int FirstStageY(int i) const
    {
        const auto at = static_cast<std::size_t>(i);
        return plan_.start[at] ? plan_.start[at] : plan_.state[at];
    }

    // y_i of the state the step starts from: kept in a register from step
    // to step, or in memory, in the last step's record.
    Slot Start(int i) const
    {
        const int reg = plan_.start[static_cast<std::size_t>(i)];
        return reg ? Slot{Xmm(reg)} : Slot{StateAt(i)};
    }

    // Where this stage's formulas read x and y1..y10: the state the step
    // starts from in the first stage, then the stage's own x and y1..y(numEq),
    // the rest as they start.
    void PlaceStage(int stage)
    {
        using S = FormulaStorage;
        constexpr int kHalfX = 8 * StepCode::kHalfXDouble;
        stateHome_[0] = stage == 1 ? StateAt(0) : stage < 4 ? qword[out_ + kHalfX] : qword[out_];
        for (int i = 1; i <= kMaxEquations; ++i)
            stateHome_[static_cast<std::size_t>(i)] = stage == 1 || i > numEq_ ? StateAt(i) : Cell(S::kStageCell + i);
        stateAt_ = stateHome_;
        for (int i = 1; i <= numEq_; ++i) {
            const int reg = stage == 1 ? FirstStageY(i) : plan_.state[static_cast<std::size_t>(i)];
            if (reg) stateAt_[static_cast<std::size_t>(i)] = Xmm(reg);
        }
    }

    // A step's slope of equation i, where the plan keeps it.
    Slot StepSlope(int i) const
    {
        const int reg = plan_.slope[static_cast<std::size_t>(i)];
        return reg ? Slot{Xmm(reg)} : Slot{Cell(FormulaStorage::kSlopeCell + i)};
    }

    // Each formula in order, its f kept where later ones read it, and h * f
    // as its slope; an absent formula's slope is h * 0, a zero of h's sign.
    void StepFormulas(const StageSteps& prepared)
    {
        for (int eq = 1; eq <= numEq_; ++eq) {
            const std::vector<FormulaStep>& steps = prepared.steps[static_cast<std::size_t>(eq - 1)];
            const Slot slope = StepSlope(eq);
            const Xmm* reg = std::get_if<Xmm>(&slope);
            const Xmm k = reg ? *reg : xmm0;
            if (steps.empty()) {
                LoadH(k);
                mulsd(k, Const(0.0));
            } else {
                Formula(steps);
                const Xmm result = Xmm(stackBase_);
                KeepFound(eq, prepared.readFound, result);
                LoadH(k);
                mulsd(k, result);
            }
            if (!reg) movsd(std::get<Address>(slope), k);
        }
    }

    // After a stage's formulas, for each component: the sum of the slopes
    // so far, then the next stage's y, or after the last stage the next
    // state; rk4.h's operations in its order.
    void EndStage(int stage, std::uint32_t readState)
    {
        for (int i = 1; i <= numEq_; ++i) {
            const Slot k = StepSlope(i);
            Sum(i, stage, k);
            if (stage < 4) NextStageState(i, stage, k, ((readState >> i) & 1u) != 0);
        }
    }

    // k1, then + 2 k2, + 2 k3, and (+ k4) / 6 added to the state.
    void Sum(int i, int stage, const Slot& k)
    {
        const int reg = plan_.sum[static_cast<std::size_t>(i)];
        const Address cell = Cell(FormulaStorage::kSumCell + i);
        const Xmm sum = reg ? Xmm(reg) : scratch_;
        if (stage == 1) {
            Load(sum, k);
            if (!reg) movsd(cell, sum);
            return;
        }
        if (!reg) movsd(sum, cell);
        if (stage < 4) {
            Load(xmm0, k);
            mulsd(xmm0, Const(2.0));
            addsd(sum, xmm0);
            if (!reg) movsd(cell, sum);
            return;
        }
        std::visit([&](const auto& o) { addsd(sum, o); }, k);
        divsd(sum, Const(6.0));
        const int next = FirstStageY(i); // k_i, which may be there, is added
        const Xmm y = next ? Xmm(next) : xmm0;
        Load(y, Start(i));
        addsd(y, sum);
        movsd(qword[out_ + 8 * i], y);
    }

    // y + 0.5 k after the first two stages, y + k after the third; made
    // for its flags even where no formula reads it. Its cell is where a
    // call leaves it.
    void NextStageState(int i, int stage, const Slot& k, bool read)
    {
        const int reg = plan_.state[static_cast<std::size_t>(i)];
        const Xmm y = reg ? Xmm(reg) : xmm0;
        Load(scratch_, k); // k may be in y's register
        if (stage < 3) mulsd(scratch_, Const(0.5));
        Load(y, Start(i));
        addsd(y, scratch_);
        if (read && (!reg || calls_)) movsd(Cell(FormulaStorage::kStageCell + i), y);
    }

    void KeepFound(int eq, std::uint32_t readFound, const Xmm& f)
    {
        if (const int found = plan_.found[static_cast<std::size_t>(eq)]) movapd(Xmm(found), f);
        else if (readFound & (1u << eq)) movsd(Found(eq), f);
    }

    void Constants()
    {
        align(8);
        for (auto& [bits, label] : pool_) {
            L(label);
            dq(bits);
        }
    }

    void Leave()
    {
        if (calls_) {
            lea(rsp, ptr[rbp - 32]);
            pop(r14);
            pop(r13);
            pop(r12);
            pop(rbx);
            pop(rbp);
        }
        ret();
    }

    // Each formula in order, its f kept where later ones read it and h * f
    // where the plan keeps that slope. Returns the equation whose slope was
    // made in its return register, or 0.
    int Formulas(const StageSteps& prepared)
    {
        int inPlace = 0;
        for (int eq = 1; eq <= prepared.last; ++eq) {
            const std::vector<FormulaStep>& steps = prepared.steps[static_cast<std::size_t>(eq - 1)];
            if (steps.empty()) continue;
            Formula(steps);
            const Xmm result = Xmm(stackBase_);
            const int slope = plan_.slope[static_cast<std::size_t>(eq)];
            KeepFound(eq, prepared.readFound, result);
            // The last one in its return register (nothing below xmm10 is
            // needed after it), unless that holds f itself.
            if (eq == prepared.last && eq - 1 != result.getIdx()) {
                LoadH(Xmm(eq - 1));
                mulsd(Xmm(eq - 1), result);
                inPlace = eq;
            } else if (slope) {
                LoadH(Xmm(slope));
                mulsd(Xmm(slope), result);
            } else {
                LoadH(xmm0);
                mulsd(xmm0, result);
                movsd(Slope(eq), xmm0);
            }
        }
        return inPlace;
    }

    // k1..k10 into xmm0..xmm9, none of which holds a slope or h now. An
    // absent formula's slope is h * 0, a zero of h's sign.
    void ReturnSlopes(const StageCode::Programs& programs, int inPlace)
    {
        int zero = 0; // the first absent formula's equation: its slope is every absent one's
        for (int eq = 1; eq <= kMaxEquations; ++eq) {
            const Xmm out = Xmm(eq - 1);
            const int slope = plan_.slope[static_cast<std::size_t>(eq)];
            if (eq == inPlace) continue;
            if (!programs[static_cast<std::size_t>(eq - 1)] && zero) {
                movapd(out, Xmm(zero - 1));
            } else if (!programs[static_cast<std::size_t>(eq - 1)]) {
                LoadH(out);
                mulsd(out, Const(0.0));
                zero = eq;
            } else if (slope) {
                movapd(out, Xmm(slope));
            } else {
                movsd(out, Slope(eq));
            }
        }
    }

    Address Home(int d) const { return qword[cells_ + 8 * (FormulaStorage::kStackCell + d)]; }
    Address Found(int j) const { return qword[cells_ + 8 * j]; }
    Address H() const { return qword[cells_ + 8 * FormulaStorage::kStepCell]; }
    Address Slope(int eq) const { return qword[out_ + 8 * eq]; }
    Address StateAt(int i) const { return qword[state_ + 8 * i]; }
    Address Cell(int c) const { return qword[cells_ + 8 * c]; }
    void LoadH(const Xmm& x)
    {
        if (plan_.h) movapd(x, Xmm(plan_.h));
        else movsd(x, H());
    }
    Slot SlotAt(int d) const { return d < plan_.stackRegisters ? Slot{Xmm(stackBase_ + d)} : Slot{Home(d)}; }

    Address Const(double value)
    {
        return qword[rip + pool_[std::bit_cast<std::uint64_t>(value)]];
    }

    Slot PushedValue(const FormulaStep& s)
    {
        switch (s.op) {
        case FormulaOp::State: return stateAt_[static_cast<std::size_t>(s.arg)];
        case FormulaOp::Found:
            if (const int reg = plan_.found[static_cast<std::size_t>(s.arg)]) return Xmm(reg);
            return Found(s.arg);
        case FormulaOp::Parameter: return qword[cells_ + 8 * (FormulaStorage::kParameterCell + s.arg)];
        default: return Const(s.value);
        }
    }

    // A value pushed and not yet moved to its slot: the next operation may
    // take it straight from memory.
    void Flush()
    {
        if (!pending_) return;
        const Slot from = PushedValue(*pending_);
        const Slot to = SlotAt(pending_->depth);
        pending_ = nullptr;
        if (const Xmm* reg = std::get_if<Xmm>(&to)) {
            Load(*reg, from);
        } else {
            Load(xmm0, from);
            movsd(std::get<Address>(to), xmm0);
        }
    }

    // x := the value of slot s, a register copy or a load.
    void Load(const Xmm& x, const Slot& s)
    {
        if (const Xmm* reg = std::get_if<Xmm>(&s)) {
            if (reg->getIdx() != x.getIdx()) movapd(x, *reg);
        } else {
            movsd(x, std::get<Address>(s));
        }
    }

    // The top operand of a binary operation at depth d (the value at d - 1).
    template <class F>
    void WithTop(int d, F f)
    {
        const Slot top = pending_ ? PushedValue(*pending_) : SlotAt(d - 1);
        pending_ = nullptr;
        std::visit([&](const auto& s) { f(s); }, top);
    }

    void Load(const Xmm& x, int d) { Load(x, SlotAt(d)); }

    void Store(int d, const Xmm& x)
    {
        std::visit(
            [&](const auto& s) {
                if constexpr (std::is_same_v<std::decay_t<decltype(s)>, Xmm>) {
                    if (s.getIdx() != x.getIdx()) movapd(s, x);
                } else {
                    movsd(s, x);
                }
            },
            SlotAt(d));
    }

    // a := a op b, a at depth - 2, b on top.
    template <class Op>
    void Arith(int depth, Op op)
    {
        const int a = depth - 2;
        const bool inRegister = a < plan_.stackRegisters;
        const Xmm target = inRegister ? Xmm(stackBase_ + a) : xmm0;
        if (!inRegister) movsd(xmm0, Home(a));
        WithTop(depth, [&](const auto& b) { op(target, b); });
        if (!inRegister) movsd(Home(a), xmm0);
    }

    // a := op(a), a on top, at depth - 1.
    template <class Op>
    void Unary(int depth, Op op)
    {
        const int a = depth - 1;
        const bool inRegister = a < plan_.stackRegisters;
        const Xmm target = inRegister ? Xmm(stackBase_ + a) : xmm0;
        WithTop(depth, [&](const auto& b) { op(target, b); });
        if (!inRegister) movsd(Home(a), xmm0);
    }

    // a := (a pred b) ? 1 : 0, pred one of cmpsd's; swapped: b pred a.
    void Compare(int depth, int pred, bool swapped)
    {
        const int a = depth - 2;
        if (!swapped) {
            Load(xmm0, a);
            WithTop(depth, [&](const auto& b) { cmpsd(xmm0, b, static_cast<uint8_t>(pred)); });
        } else {
            WithTop(depth, [&](const auto& b) {
                if constexpr (std::is_same_v<std::decay_t<decltype(b)>, Xmm>) movapd(xmm0, b);
                else movsd(xmm0, b);
            });
            std::visit([&](const auto& s) { cmpsd(xmm0, s, static_cast<uint8_t>(pred)); }, SlotAt(a));
        }
        movsd(scratch_, Const(1.0));
        andpd(xmm0, scratch_);
        Store(a, xmm0);
    }

    // a := (a != 0) and/or (b != 0), as 1 or 0.
    void Logic(int depth, bool both)
    {
        const int a = depth - 2;
        WithTop(depth, [&](const auto& b) {
            if constexpr (std::is_same_v<std::decay_t<decltype(b)>, Xmm>) movapd(scratch_, b);
            else movsd(scratch_, b);
        });
        cmpneqsd(scratch_, Const(0.0));
        Load(xmm0, a);
        cmpneqsd(xmm0, Const(0.0));
        if (both) andpd(xmm0, scratch_);
        else orpd(xmm0, scratch_);
        movsd(scratch_, Const(1.0));
        andpd(xmm0, scratch_);
        Store(a, xmm0);
    }

    void CallAddress(void (*fn)())
    {
        mov(rax, reinterpret_cast<std::uint64_t>(fn));
        call(rax);
    }

    // A call keeps no xmm register: the state is read from memory after it,
    // and for all that follows (jumps only go forwards).
    void StateToMemory() { stateAt_ = stateHome_; }

    // Every register slot below `below` to its home, or back.
    void Spill(int below)
    {
        for (int d = 0; d < std::min(below, plan_.stackRegisters); ++d) movsd(Home(d), Xmm(stackBase_ + d));
    }
    void Reload(int below)
    {
        for (int d = 0; d < std::min(below, plan_.stackRegisters); ++d) movsd(Xmm(stackBase_ + d), Home(d));
    }

    void Call(int depth, int argc, void (*fn)())
    {
        const int first = depth - argc;
        Spill(first);
        for (int i = 0; i < argc; ++i) Load(Xmm(i), first + i);
        CallAddress(fn);
        StateToMemory();
        Store(first, xmm0);
        Reload(first);
    }

    void CallMany(int depth, int argc, void (*fn)())
    {
        const int first = depth - argc;
        Spill(depth); // the arguments lie in their homes, one after another
        lea(rdi, Home(first));
        mov(esi, argc);
        CallAddress(fn);
        StateToMemory();
        Store(first, xmm0);
        Reload(first);
    }

    // One formula's steps, its value left in stack slot 0.
    void Formula(const std::vector<FormulaStep>& steps)
    {
        const std::size_t n = steps.size();
        std::vector<Label> labels(n + 1);
        const std::vector<bool> target = JumpTargets(steps);
        for (std::size_t i = 0; i < n; ++i) {
            if (target[i]) {
                Flush();
                L(labels[i]);
            }
            if (Jumps(steps[i])) Branch(steps[i], labels);
            else Operation(steps[i]);
        }
        Flush();
        L(labels[n]);
    }

    // A push, an operation on the stack's top values, or a call.
    void Operation(const FormulaStep& s)
    {
        const int depth = s.depth;
        switch (s.op) {
        case FormulaOp::State:
        case FormulaOp::Found:
        case FormulaOp::Number:
        case FormulaOp::Parameter:
            Flush();
            pending_ = &s;
            break;
        case FormulaOp::Add: Arith(depth, [&](const Xmm& a, const auto& b) { addsd(a, b); }); break;
        case FormulaOp::Sub: Arith(depth, [&](const Xmm& a, const auto& b) { subsd(a, b); }); break;
        case FormulaOp::Mul:
            if (pending_ && pending_->op == FormulaOp::Number && pending_->value == 1.0) {
                pending_ = nullptr; // a * 1 is a, bit for bit, and raises nothing
                break;
            }
            Arith(depth, [&](const Xmm& a, const auto& b) { mulsd(a, b); });
            break;
        case FormulaOp::Div:
            if (pending_ && pending_->op == FormulaOp::Number && ExactReciprocal(pending_->value)) {
                // a / 2^n and a * 2^-n round the same exact value once:
                // the same result and the same flags, without a division.
                const double r = 1.0 / pending_->value;
                pending_ = nullptr;
                Arith(depth, [&](const Xmm& a, const auto&) { mulsd(a, Const(r)); });
                break;
            }
            Arith(depth, [&](const Xmm& a, const auto& b) { divsd(a, b); });
            break;
        // cmpsd's predicates: 0 equal (quiet), 1 less (signalling),
        // 2 less or equal (signalling), 4 not equal (quiet), as C's
        // comparisons raise their flags.
        case FormulaOp::Lt: Compare(depth, 1, false); break;
        case FormulaOp::Le: Compare(depth, 2, false); break;
        case FormulaOp::Gt: Compare(depth, 1, true); break;
        case FormulaOp::Ge: Compare(depth, 2, true); break;
        case FormulaOp::Eq: Compare(depth, 0, false); break;
        case FormulaOp::Ne: Compare(depth, 4, false); break;
        case FormulaOp::And: Logic(depth, true); break;
        case FormulaOp::Or: Logic(depth, false); break;
        case FormulaOp::Pow:
            Flush();
            Call(depth, 2, s.fn);
            break;
        case FormulaOp::Call:
            if (IsSqrt(s)) {
                Unary(depth, [&](const Xmm& a, const auto& b) { sqrtsd(a, b); });
                break;
            }
            if (IsNegation(s)) {
                Unary(depth, [&](const Xmm& a, const auto& b) {
                    Load(a, Slot{b});
                    movsd(scratch_, Const(-0.0));
                    xorpd(a, scratch_);
                });
                break;
            }
            Flush();
            Call(depth, s.arg, s.fn);
            break;
        case FormulaOp::CallMany:
            Flush();
            CallMany(depth, s.arg, s.fn);
            break;
        case FormulaOp::JumpIfZero:
        case FormulaOp::Jump:
        case FormulaOp::SkipIfZero:
        case FormulaOp::SkipIfNonZero: break; // Branch's
        }
    }

    // A jump of a ? b : c, or a skip of && and ||, going on at labels[s.arg].
    void Branch(const FormulaStep& s, std::vector<Label>& labels)
    {
        const int depth = s.depth;
        Flush();
        switch (s.op) {
        case FormulaOp::JumpIfZero: {
            Label nonzero;
            const int c = depth - 1;
            const Xmm x = c < plan_.stackRegisters ? Xmm(stackBase_ + c) : xmm0;
            if (c >= plan_.stackRegisters) movsd(xmm0, Home(c));
            xorpd(scratch_, scratch_);
            ucomisd(x, scratch_);
            jp(nonzero); // unordered: not equal to 0
            je(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
            L(nonzero);
            break;
        }
        case FormulaOp::Jump:
            jmp(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
            break;
        case FormulaOp::SkipIfZero:
        case FormulaOp::SkipIfNonZero: {
            const int c = depth - 1;
            const bool inRegister = c < plan_.stackRegisters;
            const Xmm x = inRegister ? Xmm(stackBase_ + c) : xmm0;
            if (!inRegister) movsd(xmm0, Home(c));
            xorpd(scratch_, scratch_);
            ucomisd(x, scratch_);
            Label goOn, decided;
            if (s.op == FormulaOp::SkipIfZero) {
                jp(goOn); // unordered: not 0
                jne(goOn);
            } else {
                jp(decided);
                je(goOn);
                L(decided);
                movsd(scratch_, Const(1.0));
            }
            // The result, 0 (scratch is +0) or 1, in the left side's slot.
            if (inRegister) movapd(x, scratch_);
            else movsd(Home(c), scratch_);
            jmp(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
            L(goOn);
            break;
        }
        default: break; // Operation's
        }
    }

    const FormulaStep* pending_ = nullptr;
    std::map<std::uint64_t, Label> pool_;
    bool calls_ = false;         // some formula calls the library
    int numEq_ = 0;              // a step's equations
    RegisterPlan plan_;
    // The arguments, or where calls keep them: the state read; a stage's
    // slopes or a step's record; the storage's cells; the steps to go.
    Reg64 state_ = rdi, out_ = rsi, cells_ = rdx, count_ = rcx;
    static constexpr int stackBase_ = 9; // stack slot d lives in xmm(stackBase_ + d) while d < plan_.stackRegisters
    const Xmm scratch_ = xmm8;           // besides xmm0
    // Where each of x, y1..y10 is read from now, and its place in memory,
    // where a call leaves it.
    std::array<Slot, kMaxEquations + 1> stateAt_{}, stateHome_{};
};

bool Generatable(const StageCode::Programs& programs, std::size_t& bound)
{
    bound = 256 + 64 * kMaxEquations;
    for (const FormulaProgram* p : programs) {
        if (!p) continue;
        for (std::size_t i = 0; i < p->steps.size(); ++i) {
            const FormulaStep& s = p->steps[i];
            if (s.op == FormulaOp::Call && s.arg > kMaxArgs) return false;
            if (Jumps(s) && static_cast<std::size_t>(s.arg) <= i) return false; // the registers' state assumes forwards
            bound += StepBound(s);
        }
    }
    return true;
}

// A step's bytes at most: four stages, and each component's sums and next
// stage state after each.
std::size_t StepCodeBound(std::size_t stageBound) { return 4 * stageBound + 4 * 128 * kMaxEquations; }

// Code and the pages it lives in.
struct CodeBuffer {
    CodePages pages; // outlives the code below, which frees into it
    Emitter code;
    explicit CodeBuffer(std::size_t size) : code(size, &pages) {}
};

// The code emit() wrote into a new Buffer (a CodeBuffer), made read and
// execute; null where it cannot be.
template <class Buffer, class Code, class Emit>
std::pair<std::unique_ptr<Buffer>, Code> Made(std::size_t bound, Emit emit)
{
    try {
        auto buffer = std::make_unique<Buffer>(bound);
        emit(buffer->code);
        buffer->code.ready();
        if (!buffer->code.setProtectModeRE(false)) return {};
        const Code code = buffer->code.template getCode<Code>();
        return {std::move(buffer), code};
    } catch (const Xbyak::Error&) {
        return {}; // no memory, no such pages, or the code did not fit: the walk runs instead
    }
}

} // namespace

struct StageCode::Impl : CodeBuffer {
    using CodeBuffer::CodeBuffer;
};

struct StepCode::Impl : CodeBuffer {
    using CodeBuffer::CodeBuffer;
};

std::unique_ptr<const StageCode> StageCode::Generate(const Programs& programs)
{
    std::size_t bound = 0;
    if (!Generatable(programs, bound)) return nullptr;
    auto [impl, code] = Made<Impl, Code>(bound, [&](Emitter& e) { e.Stage(programs); });
    if (!impl) return nullptr;
    return std::unique_ptr<const StageCode>(new StageCode(std::move(impl), code));
}

std::unique_ptr<const StepCode> StepCode::Generate(const StageCode::Programs& programs, int numEq)
{
    std::size_t bound = 0;
    if (numEq < 1 || numEq > kMaxEquations || !Generatable(programs, bound)) return nullptr;
    for (std::size_t i = static_cast<std::size_t>(numEq); i < programs.size(); ++i)
        if (programs[i]) return nullptr;
    auto [impl, code] = Made<Impl, Code>(StepCodeBound(bound), [&](Emitter& e) { e.Steps(programs, numEq); });
    if (!impl) return nullptr;
    return std::unique_ptr<const StepCode>(new StepCode(std::move(impl), code, numEq));
}

#else

struct StageCode::Impl {};
struct StepCode::Impl {};

std::unique_ptr<const StageCode> StageCode::Generate(const Programs&) { return nullptr; }
std::unique_ptr<const StepCode> StepCode::Generate(const StageCode::Programs&, int) { return nullptr; }

#endif

StageCode::StageCode(std::unique_ptr<Impl> impl, Code code) : impl_(std::move(impl)), code_(code) {}

StageCode::~StageCode() = default;

StepCode::StepCode(std::unique_ptr<Impl> impl, Code code, int numEq)
    : impl_(std::move(impl)), code_(code), numEq_(numEq)
{
}

StepCode::~StepCode() = default;

} // namespace odesolve
