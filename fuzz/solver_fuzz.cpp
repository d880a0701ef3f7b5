// The solver with arbitrary counts, limits and starting values, and either
// the built-in model or a table of arbitrary finite or faulting right-hand
// sides: never crash, never write a row outside 0..NumReturn, a refused run
// writes nothing, a fault always surfaces as one of the platform's errors,
// and the model's compiled loop agrees with the general path.
#include "odesolve/initval.h"
#include "odesolve/model.h"

#include "platform/errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

struct EntrySpec {
    std::uint8_t kind;
    std::uint8_t a, b; // state indices
    double c;
};

EntrySpec gSpec[10];

template <int I>
double Entry(const TStateVector& v)
{
    const EntrySpec& e = gSpec[I];
    const double x = v[e.a % 51], y = v[e.b % 51];
    switch (e.kind % 8) {
    case 0: return e.c;
    case 1: return x;
    case 2: return x * e.c;
    case 3: return e.c / x;         // division by zero
    case 4: return x - y;           // inf - inf
    case 5: return std::sqrt(x);    // invalid below zero
    case 6: return x * y;           // overflow
    default: return x + y * e.c;
    }
}

const TDerivTable kFuzzTable{Entry<0>, Entry<1>, Entry<2>, Entry<3>, Entry<4>,
                             Entry<5>, Entry<6>, Entry<7>, Entry<8>, Entry<9>};

double Zero(const TStateVector&) { return 0.0; }

struct Outcome {
    std::uint8_t code = 0xEE;
    std::optional<platform::FloatFault> fault;
    TSolutionMatrix rows;
};

constexpr std::uint64_t kSentinel = 0x7FF4DEADBEEF1234ull; // a NaN no run computes

Outcome Run(std::int32_t eq, const TStateVector& init, std::int32_t ret, double lo, double hi,
            std::int32_t n, const TDerivTable& table)
{
    Outcome o;
    for (auto& row : o.rows)
        for (double& x : row) std::memcpy(&x, &kSentinel, sizeof x);
    try {
        SolveSystemRK4(eq, init, ret, lo, hi, n, o.rows, o.code, table);
    } catch (const platform::FloatError& e) {
        o.fault = e.fault();
    }
    return o;
}

bool Untouched(const TStateVector& row)
{
    for (double x : row) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        if (bits != kSentinel) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool model = in.ConsumeBool();
    std::int32_t eq = in.ConsumeIntegral<std::int32_t>();
    std::int32_t ret = in.ConsumeIntegral<std::int32_t>();
    std::int32_t n = in.ConsumeIntegral<std::int32_t>();
    if (in.ConsumeBool()) { // small counts most of the time: that is where runs happen
        eq = in.ConsumeIntegralInRange(-1, 12);
        ret = in.ConsumeIntegralInRange(-1, 52);
        n = in.ConsumeIntegralInRange(-1, 300);
    }
    const double lo = in.ConsumeFloatingPoint<double>();
    const double hi = in.ConsumeFloatingPoint<double>();
    TStateVector init{};
    const int given = in.ConsumeIntegralInRange(0, 51);
    for (int i = 0; i < given; ++i) init[static_cast<std::size_t>(i)] = in.ConsumeFloatingPoint<double>();
    for (EntrySpec& e : gSpec)
        e = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
             in.ConsumeIntegral<std::uint8_t>(), in.ConsumeFloatingPoint<double>()};

    const std::uint8_t expected = CheckInputs(eq, ret, lo, hi, n);
    if (expected == 0 && n > 20000) n = std::max(ret, n % 20000); // keep runs short
    const TDerivTable& table = model ? ModelDerivTable() : kFuzzTable;
    const Outcome o = Run(eq, init, ret, lo, hi, n, table);

    if (o.code != CheckInputs(eq, ret, lo, hi, n)) std::abort();
    const bool wrote = o.code == 0 && !o.fault;
    for (int r = 0; r <= 50; ++r) {
        const bool inRange = wrote && r <= ret;
        if (Untouched(o.rows[static_cast<std::size_t>(r)]) == inRange) std::abort();
    }
    if (wrote && std::memcmp(&o.rows[0][1], &init[1], sizeof(double) * 50) != 0) std::abort();

    if (model) {
        TDerivTable general = ModelDerivTable();
        general[3] = Zero; // same values, general path
        const Outcome g = Run(eq, init, ret, lo, hi, n, general);
        if (g.code != o.code || g.fault != o.fault) std::abort();
        if (std::memcmp(&g.rows, &o.rows, sizeof g.rows) != 0) std::abort();
    }
    return 0;
}
