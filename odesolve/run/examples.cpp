#include "odesolve/run/examples.h"

#include <array>

namespace odesolve {

namespace {

struct Parameter {
    const char* name;
    const char* value;
    const char* from;
    const char* to;
};

// Numbers with "." for the decimal separator; formulas hold none, so they
// read the same in every locale.
struct Example {
    const char* name;
    std::array<const char*, 5> inputs; // LowLimit, UpperLimit, NumIntervals, NumReturn, NumEq
    // Equations 1, 2, ..., up to the first null.
    std::array<const char*, 4> formulas;
    std::array<const char*, 4> starts;
    std::array<Parameter, 4> parameters; // up to the first without a name
    const char* axis;
};

const Example kExamples[] = {
    {"Harmonic oscillator", {"0", "20", "2000", "40", "2"}, {"y2", "-omega^2*y1"}, {"1", "0"},
     {{{"omega", "1", "0", "5"}}}, "y1"},
    {"Damped pendulum", {"0", "30", "3000", "30", "2"}, {"y2", "-damping*y2 - omega^2*sin(y1)"}, {"3", "0"},
     {{{"damping", "0.3", "0", "2"}, {"omega", "1", "0", "5"}}}, "y1"},
    {"Van der Pol", {"0", "30", "6000", "30", "2"}, {"y2", "mu*(1 - y1^2)*y2 - y1"}, {"2", "0"},
     {{{"mu", "1", "0", "10"}}}, "y1"},
    {"Lotka\u2013Volterra", {"0", "40", "4000", "40", "2"}, {"alpha*y1 - beta*y1*y2", "delta*y1*y2 - gamma*y2"},
     {"10", "5"}, {{{"alpha", "1", "0", "3"}, {"beta", "0.5", "0", "2"}, {"gamma", "1", "0", "3"}, {"delta", "0.2", "0", "1"}}},
     "y1"},
    {"Lorenz", {"0", "40", "8000", "40", "3"}, {"sigma*(y2 - y1)", "y1*(rho - y3) - y2", "y1*y2 - beta*y3"},
     {"1", "1", "1"}, {{{"sigma", "10", "0", "20"}, {"rho", "28", "0", "50"}, {"beta", "2.667", "0", "5"}}}, "y1"},
    // The test set's D problems: one revolution takes 2 pi, the orbit's
    // closest point comes at x = 0.
    {"Kepler orbit", {"0", "20", "20000", "40", "4"},
     {"y3", "y4", "-y1/(y1^2 + y2^2)^(3/2)", "-y2/(y1^2 + y2^2)^(3/2)"},
     {"1 - e", "0", "0", "sqrt((1 + e)/(1 - e))"}, {{{"e", "0.5", "0", "0.9"}}}, "y1"},
    // Shares of the population: susceptible, infected, recovered.
    {"SIR epidemic", {"0", "160", "1600", "40", "3"}, {"-beta*y1*y2", "beta*y1*y2 - gamma*y2", "gamma*y2"},
     {"0.99", "0.01", "0"}, {{{"beta", "0.3", "0", "1"}, {"gamma", "0.1", "0", "1"}}}, "x"},
    // A limit cycle once b > 1 + a^2.
    {"Brusselator", {"0", "30", "3000", "30", "2"}, {"a + y1^2*y2 - (b + 1)*y1", "b*y1 - y1^2*y2"}, {"1", "1"},
     {{{"a", "1", "0", "3"}, {"b", "3", "0", "6"}}}, "y1"},
};

std::string Localised(const char* number, const std::string& sep)
{
    std::string text;
    for (const char* c = number; *c; ++c) {
        if (*c == '.') text += sep;
        else text += *c;
    }
    return text;
}

} // namespace

std::size_t ExampleCount() { return std::size(kExamples); }

const char* ExampleName(std::size_t index) { return kExamples[index].name; }

SystemSetup ExampleSetup(std::size_t index, const std::string& sep)
{
    const Example& e = kExamples[index];
    SystemSetup setup;
    for (std::size_t i = 0; i < setup.Inputs.size(); ++i) setup.Inputs[i] = Localised(e.inputs[i], sep);
    setup.Formulas.fill("0");
    setup.StartingValues.fill("0");
    for (std::size_t i = 0; i < e.formulas.size() && e.formulas[i]; ++i) {
        setup.Formulas[i] = e.formulas[i];
        setup.StartingValues[i] = Localised(e.starts[i], sep);
    }
    for (const Parameter& p : e.parameters) {
        if (!p.name) break;
        setup.Parameters.push_back({p.name, Localised(p.value, sep), Localised(p.from, sep), Localised(p.to, sep)});
    }
    setup.HorizontalAxis = e.axis;
    return setup;
}

} // namespace odesolve
