#pragma once
// The functions a typed formula may name, as the C library defines them,
// for the references that evaluate formulas with muparser itself: its own
// differ from the C library in a few last bits and in rint's halves.

#include <muParser.h>

#include <cmath>

namespace odesolve {

namespace c_library {

inline double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
inline double Log(double v) { return std::log(v); }
inline double Atan2(double y, double x) { return std::atan2(y, x); }

inline void DefineOn(mu::Parser& p)
{
    using F = double (*)(double);
    const struct {
        const char* name;
        F f;
    } one[] = {{"sin", ::sin},     {"cos", ::cos},     {"tan", ::tan},   {"asin", ::asin},   {"acos", ::acos},
               {"atan", ::atan},   {"sinh", ::sinh},   {"cosh", ::cosh}, {"tanh", ::tanh},   {"asinh", ::asinh},
               {"acosh", ::acosh}, {"atanh", ::atanh}, {"exp", ::exp},   {"ln", Log},        {"log", Log},
               {"log10", ::log10}, {"log2", ::log2},   {"sqrt", ::sqrt}, {"abs", ::fabs},    {"rint", ::rint},
               {"sign", Sign}};
    for (const auto& [name, f] : one) p.DefineFun(name, f);
    p.DefineFun("atan2", Atan2);
}

} // namespace c_library

} // namespace odesolve
