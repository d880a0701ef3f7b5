#pragma once
// A run control whose Continue raises every floating-point flag, as a
// caller's own code may between checks: none of it is the run's.

#include "odesolve/solver/initval.h"

#include <cfenv>
#include <cstdint>

namespace odesolve {

class RaisingControl : public TRunControl {
public:
    bool Continue(std::int64_t, std::int64_t) override
    {
        std::feraiseexcept(FE_ALL_EXCEPT);
        ++calls;
        return true;
    }
    int calls = 0;
};

} // namespace odesolve
