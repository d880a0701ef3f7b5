// Prints what muparser made of a formula and what we translated it to:
//   formula_dump "y1 * sin(x) + 8/3" [equation]
// For whoever changes the translation; not part of the program.

#include "odesolve/formulas/typed_system.h"

#include "platform/errors.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace odesolve;

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FORMULA [EQUATION]\n", argv[0]);
        return 2;
    }
    const int eq = argc == 3 ? std::atoi(argv[2]) : 1;
    if (eq < 1 || eq > kMaxEquations) {
        std::fprintf(stderr, "the equation is 1 to %d\n", kMaxEquations);
        return 2;
    }
    try {
        std::fputs(TranslationDump(argv[1], ".", eq).c_str(), stdout);
    } catch (const platform::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
