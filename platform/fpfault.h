#pragma once
// Floating-point faults read from the status flags of <cfenv>. Nothing here
// unmasks hardware traps: a fault is found by testing the flags, and the
// barriers below keep the compiler from moving arithmetic across those tests.

#include "platform/errors.h"

#include <cfenv>

namespace platform::fp {

inline constexpr int kFaultFlags = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// Forces `value` to be computed here, neither earlier nor later than the
// surrounding barriers and flag tests.
inline void Pin(double& value) noexcept { asm volatile("" : "+m"(value)::"memory"); }

// Everything stored through `p` is in memory before this point.
inline void Publish(const void* p) noexcept { asm volatile("" ::"r"(p) : "memory"); }

inline int RaisedFaults() noexcept
{
    asm volatile("" ::: "memory");
    return std::fetestexcept(kFaultFlags);
}

// The same for code known to do all its arithmetic on doubles in SSE
// registers (our own formulas, never an unknown function): the SSE status
// register then holds every flag it can raise, and reading it directly spares
// the library call in a stepping loop.
inline int RaisedSseFaults() noexcept
{
#if defined(__x86_64__) && defined(__SSE2_MATH__)
    static_assert(FE_INVALID == 1 && FE_DIVBYZERO == 4 && FE_OVERFLOW == 8); // MXCSR's flag bits
    unsigned int csr;
    asm volatile("stmxcsr %0" : "=m"(csr)::"memory");
    return static_cast<int>(csr) & kFaultFlags;
#else
    return RaisedFaults();
#endif
}

inline void ClearFaults() noexcept
{
    std::feclearexcept(kFaultFlags);
    asm volatile("" ::: "memory");
}

// The fault a set of raised flags stands for. A single operation raises at
// most one of them; a call that raised several is read in the order a chain
// of operations produces them (an infinity first, then what it made invalid).
FloatFault FaultOf(int flags) noexcept;

[[noreturn]] void ThrowFault(int flags);

// Saves the caller's fault flags, starts clean, and puts them back on exit.
class FaultScope {
public:
    FaultScope() noexcept
    {
        std::fegetexceptflag(&saved_, kFaultFlags);
        ClearFaults();
    }
    ~FaultScope() { std::fesetexceptflag(&saved_, kFaultFlags); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

private:
    std::fexcept_t saved_{};
};

// A result, then a flag test that names its fault.
inline double Checked(double value)
{
    Pin(value);
    if (const int f = RaisedFaults()) ThrowFault(f);
    return value;
}

// Arithmetic as policies, so that one formula serves both the fast path and
// the replay that finds the first faulting operation.
struct PlainArith {
    static double Add(double a, double b) noexcept { return a + b; }
    static double Sub(double a, double b) noexcept { return a - b; }
    static double Mul(double a, double b) noexcept { return a * b; }
    static double Div(double a, double b) noexcept { return a / b; }
    template <class F, class V> static double Call(F f, const V& v) { return f(v); }
};

// Each operation runs after the previous one's flag test (its operands pass a
// barrier first) and is tested before the next one starts.
struct CheckedArith {
    static double Add(double a, double b) { Pin(a); Pin(b); return Checked(a + b); }
    static double Sub(double a, double b) { Pin(a); Pin(b); return Checked(a - b); }
    static double Mul(double a, double b) { Pin(a); Pin(b); return Checked(a * b); }
    static double Div(double a, double b) { Pin(a); Pin(b); return Checked(a / b); }
    template <class F, class V> static double Call(F f, const V& v)
    {
        asm volatile("" ::: "memory");
        return Checked(f(v));
    }
};

} // namespace platform::fp
