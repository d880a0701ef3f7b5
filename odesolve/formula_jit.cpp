#include "odesolve/formula_jit.h"

#if defined(__x86_64__) && defined(ODESOLVE_HAVE_XBYAK)
#define ODESOLVE_GENERATES_CODE 1
#endif

#ifdef ODESOLVE_GENERATES_CODE
#include <xbyak/xbyak.h>

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <map>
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

// Stack values 0..13 live in xmm2..xmm15, deeper ones in their home cells
// of the run's storage; xmm0 and xmm1 are scratch and carry arguments.
constexpr int kRegisters = 14;
constexpr int kMaxArgs = 8; // passed in xmm0..xmm7

// Bytes one step may take at most (a call also spills and reloads the
// registers below its arguments).
std::size_t StepBound(const FormulaStep& s)
{
    const std::size_t spills = static_cast<std::size_t>(std::min(s.depth, kRegisters));
    const bool calls = s.op == FormulaOp::Call || s.op == FormulaOp::CallMany || s.op == FormulaOp::Pow;
    return 96 + (calls ? 18 * spills + 10 * kMaxArgs : 0) + 16; // and a constant
}

class Emitter : public CodeGenerator {
public:
    Emitter(std::size_t size, Allocator* pages) : CodeGenerator(size, DontSetProtectRWE, pages) {}

    void Stage(const StageCode::Programs& programs)
    {
        push(rbx);
        push(r12);
        push(r13); // with the return address, 32 bytes: calls find the stack 16-byte aligned
        mov(rbx, rdi);
        mov(r12, rsi);
        mov(r13, rdx);
        movsd(H(), xmm0);
        bool absent = false;
        for (const FormulaProgram* p : programs) absent = absent || p == nullptr;
        if (absent) {
            // An absent formula's slope: h * 0, a zero of h's sign.
            mulsd(xmm0, Const(0.0));
            for (int eq = 1; eq <= kMaxEquations; ++eq)
                if (!programs[static_cast<std::size_t>(eq - 1)]) movsd(Slope(eq), xmm0);
        }
        for (int eq = 1; eq <= kMaxEquations; ++eq) {
            const FormulaProgram* p = programs[static_cast<std::size_t>(eq - 1)];
            if (!p) continue;
            Formula(*p);
            movsd(Found(eq), xmm2);
            movsd(xmm0, H());
            mulsd(xmm0, xmm2);
            movsd(Slope(eq), xmm0);
        }
        pop(r13);
        pop(r12);
        pop(rbx);
        ret();
        align(8);
        for (auto& [bits, label] : pool_) {
            L(label);
            dq(bits);
        }
    }

private:
    using Slot = std::variant<Xmm, Address>;

    Address Home(int d) const { return qword[r13 + 8 * (FormulaStorage::kStackCell + d)]; }
    Address Found(int j) const { return qword[r13 + 8 * j]; }
    Address H() const { return qword[r13 + 8 * FormulaStorage::kStepCell]; }
    Address Slope(int eq) const { return qword[r12 + 8 * eq]; }
    Address StateAt(int i) const { return qword[rbx + 8 * i]; }
    Slot SlotAt(int d) const { return d < kRegisters ? Slot{Xmm(2 + d)} : Slot{Home(d)}; }

    Address Const(double value)
    {
        return qword[rip + pool_[std::bit_cast<std::uint64_t>(value)]];
    }

    Address PushedValue(const FormulaStep& s)
    {
        switch (s.op) {
        case FormulaOp::State: return StateAt(s.arg);
        case FormulaOp::Found: return Found(s.arg);
        default: return Const(s.value);
        }
    }

    // A value pushed and not yet moved to its slot: the next operation may
    // take it straight from memory.
    void Flush()
    {
        if (!pending_) return;
        const Address from = PushedValue(*pending_);
        std::visit(
            [&](const auto& to) {
                if constexpr (std::is_same_v<std::decay_t<decltype(to)>, Xmm>) {
                    movsd(to, from);
                } else {
                    movsd(xmm0, from);
                    movsd(to, xmm0);
                }
            },
            SlotAt(pending_->depth));
        pending_ = nullptr;
    }

    // The top operand of a binary operation at depth d (the value at d - 1).
    template <class F>
    void WithTop(int d, F f)
    {
        if (pending_) {
            const Address a = PushedValue(*pending_);
            pending_ = nullptr;
            f(a);
        } else {
            std::visit([&](const auto& s) { f(s); }, SlotAt(d - 1));
        }
    }

    // Loads slot d into x (a register copy or a load).
    void Load(const Xmm& x, int d)
    {
        std::visit(
            [&](const auto& s) {
                if constexpr (std::is_same_v<std::decay_t<decltype(s)>, Xmm>) movapd(x, s);
                else movsd(x, s);
            },
            SlotAt(d));
    }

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
        const Xmm target = a < kRegisters ? Xmm(2 + a) : xmm0;
        if (a >= kRegisters) movsd(xmm0, Home(a));
        WithTop(depth, [&](const auto& b) { op(target, b); });
        if (a >= kRegisters) movsd(Home(a), xmm0);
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
        movsd(xmm1, Const(1.0));
        andpd(xmm0, xmm1);
        Store(a, xmm0);
    }

    // a := (a != 0) and/or (b != 0), as 1 or 0.
    void Logic(int depth, bool both)
    {
        const int a = depth - 2;
        WithTop(depth, [&](const auto& b) {
            if constexpr (std::is_same_v<std::decay_t<decltype(b)>, Xmm>) movapd(xmm1, b);
            else movsd(xmm1, b);
        });
        cmpneqsd(xmm1, Const(0.0));
        Load(xmm0, a);
        cmpneqsd(xmm0, Const(0.0));
        if (both) andpd(xmm0, xmm1);
        else orpd(xmm0, xmm1);
        movsd(xmm1, Const(1.0));
        andpd(xmm0, xmm1);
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
        for (int d = 0; d < std::min(below, kRegisters); ++d) movsd(Home(d), Xmm(2 + d));
    }
    void Reload(int below)
    {
        for (int d = 0; d < std::min(below, kRegisters); ++d) movsd(Xmm(2 + d), Home(d));
    }

    void Call(int depth, int argc, void (*fn)())
    {
        const int first = depth - argc;
        Spill(first);
        for (int i = 0; i < argc; ++i) Load(Xmm(i), first + i);
        CallAddress(fn);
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
        Store(first, xmm0);
        Reload(first);
    }

    void Formula(const FormulaProgram& p)
    {
        const std::size_t n = p.steps.size();
        std::vector<Label> labels(n + 1);
        std::vector<bool> target(n + 1, false);
        for (const FormulaStep& s : p.steps)
            if (s.op == FormulaOp::Jump || s.op == FormulaOp::JumpIfZero) target[static_cast<std::size_t>(s.arg)] = true;
        for (std::size_t i = 0; i < n; ++i) {
            const FormulaStep& s = p.steps[i];
            if (target[i]) {
                Flush();
                L(labels[i]);
            }
            const int depth = s.depth;
            switch (s.op) {
            case FormulaOp::State:
            case FormulaOp::Found:
            case FormulaOp::Number:
                Flush();
                pending_ = &s;
                break;
            case FormulaOp::Add: Arith(depth, [&](const Xmm& a, const auto& b) { addsd(a, b); }); break;
            case FormulaOp::Sub: Arith(depth, [&](const Xmm& a, const auto& b) { subsd(a, b); }); break;
            case FormulaOp::Mul: Arith(depth, [&](const Xmm& a, const auto& b) { mulsd(a, b); }); break;
            case FormulaOp::Div: Arith(depth, [&](const Xmm& a, const auto& b) { divsd(a, b); }); break;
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
                const Xmm x = c < kRegisters ? Xmm(2 + c) : xmm0;
                if (c >= kRegisters) movsd(xmm0, Home(c));
                xorpd(xmm1, xmm1);
                ucomisd(x, xmm1);
                jp(nonzero); // unordered: not equal to 0
                je(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
                L(nonzero);
                break;
            }
            case FormulaOp::Jump:
                Flush();
                jmp(labels[static_cast<std::size_t>(s.arg)], T_NEAR);
                break;
            }
        }
        Flush();
        L(labels[n]);
    }

    const FormulaStep* pending_ = nullptr;
    std::map<std::uint64_t, Label> pool_;
};

bool Generatable(const StageCode::Programs& programs, std::size_t& bound)
{
    bound = 256 + 64 * kMaxEquations;
    for (const FormulaProgram* p : programs) {
        if (!p) continue;
        for (const FormulaStep& s : p->steps) {
            if (s.op == FormulaOp::Call && s.arg > kMaxArgs) return false;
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
        const Fn fn = impl->code.getCode<Fn>();
        return std::unique_ptr<const StageCode>(new StageCode(std::move(impl), fn));
    } catch (const Xbyak::Error&) {
        return nullptr; // no memory, no such pages, or the code did not fit: the walk runs instead
    }
}

std::size_t StageCode::Size() const { return impl_->code.getSize(); }

#else

struct StageCode::Impl {};

std::unique_ptr<const StageCode> StageCode::Generate(const Programs&) { return nullptr; }

std::size_t StageCode::Size() const { return 0; }

#endif

StageCode::StageCode(std::unique_ptr<Impl> impl, Fn fn) : impl_(std::move(impl)), fn_(fn) {}

StageCode::~StageCode() = default;
