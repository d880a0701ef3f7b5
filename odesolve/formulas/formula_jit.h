#pragma once
// One stage of a typed system as machine code: k[i] = h * f_i(v) for
// i = 1..10, the formulas in order, each value the same IEEE operation in the
// same order as the walk of its program (formula_program.h), each library
// function called through the same pointer. One function per stage, not per
// formula: the state is read where it lies, fj stay in the run's storage,
// and a stage costs one call.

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
        // x and y1..y6 go in registers and k1, k2 come back in them: a stage
        // inlined in the stepping then passes its values without a round
        // trip through memory.
        Pair k12 = fn_(h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v.data(), k, storage.Cells());
        // Two scalars, as they came: a pair assembled through the stack and
        // stored as one vector stalls the loads that follow.
        asm("" : "+x"(k12.k1), "+x"(k12.k2));
        k[1] = k12.k1;
        k[2] = k12.k2;
    }

private:
    struct Impl;
    struct Pair {
        double k1, k2;
    };
    using Fn = Pair (*)(double h, double x, double y1, double y2, double y3, double y4, double y5, double y6,
                        const double* v, double* k, double* cells);
    StageCode(std::unique_ptr<Impl> impl, Fn fn);
    std::unique_ptr<Impl> impl_;
    Fn fn_;
};
