#pragma once
// One stage of a typed system as machine code: k[i] = h * f_i(v) for
// i = 1..10, the formulas in order, each value the same IEEE operation in the
// same order as the walk of its program (formula_program.h), each library
// function called through the same pointer. One function per stage, not per
// formula: the state is read where it lies, fj stay in the run's storage,
// and a stage costs one call, its slopes coming back in registers.

#include "odesolve/formulas/formula_program.h"

#include <array>
#include <memory>

class StageCode {
public:
    using Programs = std::array<const FormulaProgram*, kMaxEquations>; // null: an absent formula, 0

    // Null where no code can be made: not x86-64, executable memory refused,
    // or a formula this generator does not handle. The code's pages are
    // written first and then made read and execute, never both writable and
    // executable.
    static std::unique_ptr<const StageCode> Generate(const Programs& programs);
    ~StageCode();
    StageCode(const StageCode&) = delete;
    StageCode& operator=(const StageCode&) = delete;

    // v: the stage's state (x and y1..y10 are read); k[1..10]: the slopes
    // written; storage: the run's own, with room for the deepest program.
    [[gnu::always_inline]] void Run(const TStateVector& v, double h, double* k, FormulaStorage& storage) const
    {
#if defined(__x86_64__)
        // The code's own convention: h in xmm0, x and y1..y6 in xmm1..xmm7,
        // the state, the slopes and the storage at rdi, rsi and rdx; k1..k10
        // come back in xmm0..xmm9; everything a call may change is changed.
        // Called from assembly, not as a C function, so that all ten slopes
        // come back in registers: a stage inlined in the stepping passes them
        // on without a trip through memory. The call's return address goes
        // below the red zone, which the caller may be using.
        register double r0 asm("xmm0") = h;
        register double r1 asm("xmm1") = v[0];
        register double r2 asm("xmm2") = v[1];
        register double r3 asm("xmm3") = v[2];
        register double r4 asm("xmm4") = v[3];
        register double r5 asm("xmm5") = v[4];
        register double r6 asm("xmm6") = v[5];
        register double r7 asm("xmm7") = v[6];
        register double r8 asm("xmm8");
        register double r9 asm("xmm9");
        const double* state = v.data();
        double* slopes = k;
        double* cells = storage.Cells();
        asm volatile("lea -128(%%rsp), %%rsp\n\tcall *%[fn]\n\tlea 128(%%rsp), %%rsp"
                     : "+x"(r0), "+x"(r1), "+x"(r2), "+x"(r3), "+x"(r4), "+x"(r5), "+x"(r6), "+x"(r7), "=x"(r8),
                       "=x"(r9), "+D"(state), "+S"(slopes), "+d"(cells)
                     : [fn] "r"(code_)
                     : "rax", "rcx", "r8", "r9", "r10", "r11", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15",
                       "cc", "memory");
        k[1] = r0, k[2] = r1, k[3] = r2, k[4] = r3, k[5] = r4, k[6] = r5, k[7] = r6, k[8] = r7, k[9] = r8, k[10] = r9;
#else
        (void)v, (void)h, (void)k, (void)storage; // no code is made here
#endif
    }

private:
    struct Impl;
    using Code = void (*)();
    StageCode(std::unique_ptr<Impl> impl, Code code);
    std::unique_ptr<Impl> impl_;
    Code code_;
};
