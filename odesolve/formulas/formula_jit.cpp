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
// Emitter::Stage), deeper ones in their home cells of the run's storage;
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
    std::vector<bool> target(n + 1, false);
    for (const FormulaStep& s : steps)
        if (s.op == FormulaOp::Jump || s.op == FormulaOp::JumpIfZero || s.op == FormulaOp::SkipIfZero
            || s.op == FormulaOp::SkipIfNonZero)
            target[static_cast<std::size_t>(s.arg)] = true;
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
        if (s.op == FormulaOp::Jump || s.op == FormulaOp::JumpIfZero || s.op == FormulaOp::SkipIfZero
            || s.op == FormulaOp::SkipIfNonZero)
            s.arg = static_cast<std::int32_t>(at[static_cast<std::size_t>(s.arg)]);
    return out;
}

class Emitter : public CodeGenerator {
public:
    Emitter(std::size_t size, Allocator* pages) : CodeGenerator(size, DontSetProtectRWE, pages) {}

    void Stage(const StageCode::Programs& programs)
    {
        // Without calls nothing clobbers a register between the formulas:
        // x and y1..y6 stay where they arrived, the slopes k1 and k2 and the
        // f that later formulas read are kept in registers from xmm15 down.
        sse_ = true;
        std::uint32_t readFound = 0; // bit j: some formula reads fj
        std::array<std::vector<FormulaStep>, kMaxEquations> folded;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (!programs[i]) continue;
            folded[i] = Folded(programs[i]->steps);
            for (const FormulaStep& step : folded[i]) {
                sse_ = sse_ && !Calls(step);
                if (step.op == FormulaOp::Found) readFound |= 1u << step.arg;
            }
        }
        int reserved = 0;
        if (sse_) {
            // h, k1 and k2, the fj read later, then the other slopes, in
            // registers from xmm15 down while at least one stack register
            // is left; a slope without one waits in the slopes' memory.
            hReg_ = 15 - reserved++;
            for (int eq = 1; eq <= 2; ++eq)
                if (programs[static_cast<std::size_t>(eq - 1)]) slopeReg_[eq] = 15 - reserved++;
            for (int j = 1; j < kMaxEquations && reserved < 6; ++j)
                if (readFound & (1u << j)) foundReg_[j] = 15 - reserved++;
            for (int eq = 3; eq <= kMaxEquations && reserved < 6; ++eq)
                if (programs[static_cast<std::size_t>(eq - 1)]) slopeReg_[eq] = 15 - reserved++;
            stackRegs_ = kRegisters - reserved;
        }

        if (sse_) {
            // Nothing is called: the arguments stay where they came.
            movapd(Xmm(hReg_), xmm0);
        } else {
            // The caller's stack may be at any alignment: calls find it
            // 16-byte aligned.
            push(rbp);
            mov(rbp, rsp);
            push(rbx);
            push(r12);
            push(r13);
            and_(rsp, -16);
            mov(rbx, rdi);
            mov(r12, rsi);
            mov(r13, rdx);
            state_ = rbx;
            slopes_ = r12;
            cells_ = r13;
            movsd(H(), xmm0);
        }
        int lastPresent = 0;
        for (int eq = 1; eq <= kMaxEquations; ++eq)
            if (programs[static_cast<std::size_t>(eq - 1)]) lastPresent = eq;
        int inPlace = 0; // the equation whose slope is in its return register already
        for (int eq = 1; eq <= kMaxEquations; ++eq) {
            const FormulaProgram* p = programs[static_cast<std::size_t>(eq - 1)];
            if (!p) continue;
            Formula(folded[static_cast<std::size_t>(eq - 1)]);
            const Xmm result = Xmm(stackBase_);
            if (foundReg_[eq]) movapd(Xmm(foundReg_[eq]), result);
            else if (readFound & (1u << eq)) movsd(Found(eq), result);
            // h * f, made where it is kept: the last one in its return
            // register (nothing below xmm10 is needed after it), unless
            // that holds f itself.
            if (eq == lastPresent && eq - 1 != result.getIdx()) {
                LoadH(Xmm(eq - 1));
                mulsd(Xmm(eq - 1), result);
                inPlace = eq;
            } else if (slopeReg_[eq]) {
                LoadH(Xmm(slopeReg_[eq]));
                mulsd(Xmm(slopeReg_[eq]), result);
            } else {
                LoadH(xmm0);
                mulsd(xmm0, result);
                movsd(Slope(eq), xmm0);
            }
        }
        // k1..k10 are returned in xmm0..xmm9, none of which holds a slope
        // or h now. An absent formula's slope is h * 0, a zero of h's sign.
        int zero = 0; // the first absent formula's equation: its slope is every absent one's
        for (int eq = 1; eq <= kMaxEquations; ++eq) {
            const Xmm out = Xmm(eq - 1);
            if (eq == inPlace) {
                // in place already
            } else if (!programs[static_cast<std::size_t>(eq - 1)] && zero) {
                movapd(out, Xmm(zero - 1));
            } else if (!programs[static_cast<std::size_t>(eq - 1)]) {
                LoadH(out);
                mulsd(out, Const(0.0));
                zero = eq;
            } else if (slopeReg_[eq]) {
                movapd(out, Xmm(slopeReg_[eq]));
            } else {
                movsd(out, Slope(eq));
            }
        }
        if (!sse_) {
            lea(rsp, ptr[rbp - 24]);
            pop(r13);
            pop(r12);
            pop(rbx);
            pop(rbp);
        }
        ret();
        align(8);
        for (auto& [bits, label] : pool_) {
            L(label);
            dq(bits);
        }
    }

private:
    using Slot = std::variant<Xmm, Address>;

    Address Home(int d) const { return qword[cells_ + 8 * (FormulaStorage::kStackCell + d)]; }
    Address Found(int j) const { return qword[cells_ + 8 * j]; }
    Address H() const { return qword[cells_ + 8 * FormulaStorage::kStepCell]; }
    Address Slope(int eq) const { return qword[slopes_ + 8 * eq]; }
    Address StateAt(int i) const { return qword[state_ + 8 * i]; }
    void LoadH(const Xmm& x)
    {
        if (hReg_) movapd(x, Xmm(hReg_));
        else movsd(x, H());
    }
    Slot SlotAt(int d) const { return d < stackRegs_ ? Slot{Xmm(stackBase_ + d)} : Slot{Home(d)}; }

    Address Const(double value)
    {
        return qword[rip + pool_[std::bit_cast<std::uint64_t>(value)]];
    }

    Slot PushedValue(const FormulaStep& s)
    {
        switch (s.op) {
        case FormulaOp::State:
            if (stateInRegisters_ && s.arg <= kStateInRegisters) return Xmm(1 + s.arg);
            return StateAt(s.arg);
        case FormulaOp::Found:
            if (foundReg_[s.arg]) return Xmm(foundReg_[s.arg]);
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
        const bool inRegister = a < stackRegs_;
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
        const bool inRegister = a < stackRegs_;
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

    // Every register slot below `below` to its home, or back.
    void Spill(int below)
    {
        for (int d = 0; d < std::min(below, stackRegs_); ++d) movsd(Home(d), Xmm(stackBase_ + d));
    }
    void Reload(int below)
    {
        for (int d = 0; d < std::min(below, stackRegs_); ++d) movsd(Xmm(stackBase_ + d), Home(d));
    }

    void Call(int depth, int argc, void (*fn)())
    {
        const int first = depth - argc;
        Spill(first);
        for (int i = 0; i < argc; ++i) Load(Xmm(i), first + i);
        CallAddress(fn);
        stateInRegisters_ = false; // and for all that follows: jumps only go forwards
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
        stateInRegisters_ = false; // and for all that follows: jumps only go forwards
        Store(first, xmm0);
        Reload(first);
    }

    void Formula(const std::vector<FormulaStep>& steps)
    {
        const std::size_t n = steps.size();
        std::vector<Label> labels(n + 1);
        std::vector<bool> target(n + 1, false);
        for (const FormulaStep& s : steps)
            if (s.op == FormulaOp::Jump || s.op == FormulaOp::JumpIfZero || s.op == FormulaOp::SkipIfZero
                || s.op == FormulaOp::SkipIfNonZero)
                target[static_cast<std::size_t>(s.arg)] = true;
        for (std::size_t i = 0; i < n; ++i) {
            const FormulaStep& s = steps[i];
            if (target[i]) {
                Flush();
                L(labels[i]);
            }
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
            case FormulaOp::JumpIfZero: {
                Flush();
                Label nonzero;
                const int c = depth - 1;
                const Xmm x = c < stackRegs_ ? Xmm(stackBase_ + c) : xmm0;
                if (c >= stackRegs_) movsd(xmm0, Home(c));
                xorpd(scratch_, scratch_);
                ucomisd(x, scratch_);
                jp(nonzero); // unordered: not equal to 0
                je(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
                L(nonzero);
                break;
            }
            case FormulaOp::Jump:
                Flush();
                jmp(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
                break;
            case FormulaOp::SkipIfZero:
            case FormulaOp::SkipIfNonZero: {
                Flush();
                const int c = depth - 1;
                const bool inRegister = c < stackRegs_;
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
            }
        }
        Flush();
        L(labels[n]);
    }

    const FormulaStep* pending_ = nullptr;
    std::map<std::uint64_t, Label> pool_;
    bool sse_ = false;           // no formula calls the library
    Reg64 state_ = rdi, slopes_ = rsi, cells_ = rdx; // the arguments, or where calls keep them
    int hReg_ = 0;               // a register holding h, or 0
    static constexpr int stackBase_ = 9; // stack slot d lives in xmm(stackBase_ + d)...
    int stackRegs_ = kRegisters;         // ...while d < stackRegs_
    const Xmm scratch_ = xmm8;           // besides xmm0
    bool stateInRegisters_ = true;       // no call yet: x and y1..y6 are where they came
    int slopeReg_[kMaxEquations + 1]{}; // a register holding k1 or k2, or 0
    int foundReg_[kMaxEquations + 1]{}; // a register holding fj, or 0
};

bool Generatable(const StageCode::Programs& programs, std::size_t& bound)
{
    bound = 256 + 64 * kMaxEquations;
    for (const FormulaProgram* p : programs) {
        if (!p) continue;
        for (std::size_t i = 0; i < p->steps.size(); ++i) {
            const FormulaStep& s = p->steps[i];
            if (s.op == FormulaOp::Call && s.arg > kMaxArgs) return false;
            const bool jumps = s.op == FormulaOp::Jump || s.op == FormulaOp::JumpIfZero
                               || s.op == FormulaOp::SkipIfZero || s.op == FormulaOp::SkipIfNonZero;
            if (jumps && static_cast<std::size_t>(s.arg) <= i) return false; // the registers' state assumes forwards
            bound += StepBound(s);
        }
    }
    return true;
}

} // namespace

struct StageCode::Impl {
    CodePages pages; // outlives the code below, which frees into it
    Emitter code;
    Impl(std::size_t size) : code(size, &pages) {}
};

std::unique_ptr<const StageCode> StageCode::Generate(const Programs& programs)
{
    std::size_t bound = 0;
    if (!Generatable(programs, bound)) return nullptr;
    try {
        auto impl = std::make_unique<Impl>(bound);
        impl->code.Stage(programs);
        impl->code.ready();
        if (!impl->code.setProtectModeRE(false)) return nullptr;
        const Code code = impl->code.getCode<Code>();
        return std::unique_ptr<const StageCode>(new StageCode(std::move(impl), code));
    } catch (const Xbyak::Error&) {
        return nullptr; // no memory, no such pages, or the code did not fit: the walk runs instead
    }
}

#else

struct StageCode::Impl {};

std::unique_ptr<const StageCode> StageCode::Generate(const Programs&) { return nullptr; }

#endif

StageCode::StageCode(std::unique_ptr<Impl> impl, Code code) : impl_(std::move(impl)), code_(code) {}

StageCode::~StageCode() = default;
