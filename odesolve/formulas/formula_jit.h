#pragma once
// One stage of a typed system as machine code: k[i] = h * f_i(v) for
// i = 1..10, the formulas in order, each value the same IEEE operation in the
// same order as the walk of its program (formula_program.h), each library
// function called through the same pointer. One function per stage, not per
// formula: the state is read where it lies, fj stay in the run's storage,
// and a stage costs one call, its slopes coming back in registers.

#include "odesolve/formulas/formula_program.h"

// The stage code's convention (Run calls it from assembly, not as a C
// function, so that all ten slopes come back in registers):
//
//   register          on entry                      on return
//   xmm0              h                             k1
//   xmm1..xmm7        x, y1..y6                     k2..k8
//   xmm8, xmm9        -                             k9, k10
//   xmm10..xmm15      -                             changed
//   rdi               the stage's state, x first    changed
//   rsi               the slopes k (k[0] unused)    changed
//   rdx               storage.Cells()               changed
//   rax rcx r8..r11   -                             changed
//   rbx rbp r12..r15  -                             kept
//   rsp               any alignment; 128 bytes      kept
//                     below it are free
//
// Memory: the state is read; the slopes may be written (as scratch: Run
// takes them from the registers) and so may the storage's cells (fj, h and
// the evaluation stack's deeper values). Inside the code:
//
//   xmm0              scratch; a call's first argument and its result
//   xmm1..xmm7        x, y1..y6 as they came, until the first library call
//   xmm8              scratch
//   xmm9..xmm15       the evaluation stack's slots 0..6, deeper ones in
//                     the storage; without library calls the top ones
//                     hold h, k1, k2, fj read later and other slopes
//                     (PlanWithoutCalls), at most six
//   rbx r12 r13 r14   with library calls: rdi, rsi, rdx (and a step
//                     code's rcx), kept across them (saved and restored,
//                     with rbp for the frame)

#include <array>
#include <cstdint>
#include <memory>

namespace odesolve {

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
        // The convention above: a stage inlined in the stepping passes its
        // slopes on without a trip through memory. The call's return
        // address goes below the red zone, which the caller may be using.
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

// Whole RK4 steps of numEq equations as machine code, one after another:
// each four stages as StageCode's and the update of rk4.h's Rk4Step, each
// component's values the same IEEE operations in the same order, so the
// same bits and the same flags. Without library calls the y a step starts
// from, the stage state, the slopes and their sums stay in registers from
// stage to stage and from step to step (StepPlanWithoutCalls); with them,
// in the records and the storage's step cells.
//
// Each step has a record of kRecordDoubles: its state (x, y1..y10), then
// the x of its middle stages, x + h / 2. The caller writes x and that
// middle x, and keeps y(numEq + 1)..y10 those of the first state; the code
// writes y1..y(numEq). A step starts from the record before it (the first
// from `cur`).
//
// The code is a C function, void(cur, records, cells, count, h):
//   rdi cur, rsi the first record, rdx storage.Cells(), rcx count >= 1, xmm0 h
// Inside, as the stage code's, and:
//   rdi, rsi, rcx     the record the step starts from, its own record, the
//                     steps to go (rbx, r12, r14 with library calls)
//   xmm1..xmm7,       without library calls, from xmm1 on: the y each step
//   xmm15 down        starts from, the stage's y the formulas read, the
//                     slopes, fj read later, h and the sums, as far as the
//                     registers go beside the stack's slots from xmm9
//   xmm1..xmm7        with library calls: y1..y7 of the stage, read there
//                     until its first call, and the slopes of the formulas
//                     from the last calling one on
class StepCode {
public:
    static constexpr int kHalfXDouble = kMaxEquations + 1;
    static constexpr int kRecordDoubles = kHalfXDouble + 1;

    // Null where no code can be made, as StageCode's, or where a formula
    // above numEq is present: the steps would not evaluate it.
    static std::unique_ptr<const StepCode> Generate(const StageCode::Programs& programs, int numEq);
    ~StepCode();
    StepCode(const StepCode&) = delete;
    StepCode& operator=(const StepCode&) = delete;

    int NumEq() const { return numEq_; }
    // count steps of h from cur, into records[0 .. count - 1] as above.
    void Run(const TStateVector& cur, double* records, std::int64_t count, double h, FormulaStorage& storage) const
    {
        code_(cur.data(), records, storage.Cells(), count, h);
    }

private:
    struct Impl;
    using Code = void (*)(const double*, double*, double*, std::int64_t, double);
    StepCode(std::unique_ptr<Impl> impl, Code code, int numEq);
    std::unique_ptr<Impl> impl_;
    Code code_;
    int numEq_;
};

} // namespace odesolve
