// The solver with arbitrary counts, limits and starting values, and either
// the built-in model or a table of arbitrary finite or faulting right-hand
// sides: never crash, never write a row outside 0..NumReturn, a refused run
// writes nothing, the refusal codes follow the six rules, the fault is the
// kind of the first faulting operation of a plain step-by-step evaluation
// written here, a run that succeeds has finite rows equal to that
// evaluation's bit for bit, and the model's own entry agrees with the table
// entry run on the model's table.
#include "odesolve/solver/initval.h"
#include "odesolve/solver/model.h"

#include "platform/errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace odesolve;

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

// The six refusal rules, stated on their own: when several fail, the one
// listed last decides, so they are tried from the last one back.
std::uint8_t ExpectedCode(std::int32_t eq, std::int32_t ret, double lo, double hi, std::int32_t n)
{
    if (ret > 50) return 6;  // no row for it
    if (eq > 10) return 5;   // no right-hand side for it
    if (lo == hi) return 4;  // an empty interval
    if (eq < 1) return 3;
    if (ret > n) return 2;
    if (ret < 1) return 1;
    return 0;
}

struct Outcome {
    std::uint8_t code = 0xEE;
    std::optional<platform::FloatFault> fault;
    TSolutionMatrix rows;
};

constexpr std::uint64_t kSentinel = 0x7FF4DEADBEEF1234ull; // a NaN no run computes

template <class Solve>
Outcome Run(Solve solve)
{
    Outcome o;
    for (auto& row : o.rows)
        for (double& x : row) std::memcpy(&x, &kSentinel, sizeof x);
    try {
        solve(o);
    } catch (const platform::FloatError& e) {
        o.fault = e.Fault();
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


// The classical method step by step, each operation's flags read as soon as
// it is done: the first one that overflows, divides by zero or is invalid
// names the fault. Elements above NumEq keep their starting values.
struct Reference {
    std::optional<platform::FloatFault> fault;
    TSolutionMatrix rows{};
};

struct FirstFault {
    platform::FloatFault fault;
};

double Done(double r)
{
    asm volatile("" : "+m"(r)::"memory");
    const int f = std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    if (f & FE_OVERFLOW) throw FirstFault{platform::FloatFault::Overflow};
    if (f & FE_DIVBYZERO) throw FirstFault{platform::FloatFault::DivisionByZero};
    if (f & FE_INVALID) throw FirstFault{platform::FloatFault::InvalidOperation};
    return r;
}

double In(double v)
{
    asm volatile("" : "+m"(v)::"memory");
    return v;
}

double Add(double a, double b) { return Done(In(a) + In(b)); }
double Mul(double a, double b) { return Done(In(a) * In(b)); }

Reference Evaluate(const TDerivTable& table, int eq, const TStateVector& init, int ret, double lo, double hi,
                   int n)
{
    Reference out;
    std::fenv_t saved;
    std::feholdexcept(&saved);
    try {
        const double h = Done(In(Done(In(hi) - In(lo))) / static_cast<double>(n));
        const double half = Done(In(h) / 2.0);
        TStateVector cur = init;
        int row = 0;
        auto keep = [&](int step) {
            // row r holds the state after step ceil(r * n / ret)
            while (row <= ret && (static_cast<std::int64_t>(row) * n + ret - 1) / ret == step)
                out.rows[static_cast<std::size_t>(row++)] = cur;
        };
        keep(0);
        for (int step = 1; step <= n; ++step) {
            double k[5][11];
            TStateVector s = cur;
            auto slopes = [&](double (&into)[11]) {
                for (int i = 1; i <= 10; ++i) into[i] = Mul(h, Done(table[static_cast<std::size_t>(i - 1)](s)));
            };
            slopes(k[1]);
            s[0] = Add(cur[0], half);
            for (int i = 1; i <= eq; ++i) s[i] = Add(cur[i], Mul(0.5, k[1][i]));
            slopes(k[2]);
            for (int i = 1; i <= eq; ++i) s[i] = Add(cur[i], Mul(0.5, k[2][i]));
            slopes(k[3]);
            s[0] = Add(cur[0], h);
            for (int i = 1; i <= eq; ++i) s[i] = Add(cur[i], k[3][i]);
            slopes(k[4]);
            TStateVector next = cur;
            next[0] = Add(cur[0], h);
            for (int i = 1; i <= eq; ++i) {
                const double sum = Add(Add(Add(k[1][i], Mul(2.0, k[2][i])), Mul(2.0, k[3][i])), k[4][i]);
                next[i] = Add(cur[i], Done(In(sum) / 6.0));
            }
            cur = next;
            keep(step);
        }
    } catch (const FirstFault& f) {
        out.fault = f.fault;
    }
    std::fesetenv(&saved);
    return out;
}

bool Finite(const TStateVector& row)
{
    for (double x : row)
        if (!std::isfinite(x)) return false;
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

    if (ExpectedCode(eq, ret, lo, hi, n) == 0 && n > 20000) n = std::max(ret, n % 20000); // keep runs short
    const TDerivTable& table = model ? ModelDerivTable() : kFuzzTable;
    const Outcome o = Run([&](Outcome& out) { SolveSystemRK4(eq, init, ret, lo, hi, n, out.rows, out.code, table); });

    if (o.code != ExpectedCode(eq, ret, lo, hi, n)) std::abort();
    const bool wrote = o.code == 0 && !o.fault;
    for (int r = 0; r <= 50; ++r) {
        const bool inRange = wrote && r <= ret;
        if (Untouched(o.rows[static_cast<std::size_t>(r)]) == inRange) std::abort();
    }
    if (wrote && std::memcmp(&o.rows[0][1], &init[1], sizeof(double) * 50) != 0) std::abort();

    if (o.code == 0) {
        const Reference want = Evaluate(table, eq, init, ret, lo, hi, n);
        if (o.fault != want.fault) std::abort();
        for (int r = 0; wrote && r <= ret; ++r) {
            const auto& row = o.rows[static_cast<std::size_t>(r)];
            if (!Finite(row)) std::abort();
            if (std::memcmp(&row, &want.rows[static_cast<std::size_t>(r)], sizeof row) != 0) std::abort();
        }
    }

    if (model) {
        const Outcome g = Run([&](Outcome& out) { SolveModelRK4(eq, init, ret, lo, hi, n, out.rows, out.code); });
        if (g.code != o.code || g.fault != o.fault) std::abort();
        if (std::memcmp(&g.rows, &o.rows, sizeof g.rows) != 0) std::abort();
    }
    return 0;
}
