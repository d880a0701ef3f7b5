// Runs the integrator once for the given number of steps, as the window would
// (with what the plot keeps of the steps), and prints the peak resident memory
// of the process in KiB.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"
#include "odesolve/solver/plot_trace.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    const long long steps = argc > 1 ? std::atoll(argv[1]) : 1000;
    if (steps < 1 || steps > 2147483647) return 2;
    TStateVector init{};
    TSolutionMatrix solution{};
    std::uint8_t code = 0;
    PlotTrace trace;
    SolveModelRK4(3, init, 50, 0.0, 10.0, static_cast<std::int32_t>(steps), solution, code, nullptr, &trace);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld KiB (y2 at the end %.15g)\n", usage.ru_maxrss, solution[50][2]);
    return code;
}
