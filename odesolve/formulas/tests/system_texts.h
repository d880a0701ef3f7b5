#pragma once
// The formula texts of a system written out by its first equations: the
// rest are "0".

#include "odesolve/formulas/typed_system.h"

#include <initializer_list>
#include <string>

namespace odesolve {

inline TEquationTexts System(std::initializer_list<std::string> first)
{
    TEquationTexts t;
    t.fill("0");
    std::size_t i = 0;
    for (const std::string& f : first) t[i++] = f;
    return t;
}

} // namespace odesolve
