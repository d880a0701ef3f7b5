#include "odesolve/typed_system.h"

#include "odesolve/formula_jit.h"
#include "odesolve/formula_program.h"
#include "odesolve/rk4.h"

#include "platform/errors.h"
#include "platform/fpfault.h"

#include <muParser.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>

namespace {

// The built-in model, with "." for the decimal separator.
const char* const kModelFormulas[3] = {"((1 - y3) * 0.135 - y1) / 1.2", "(f1 * 1.0 + y1 - y2) / 0.5", "y2"};

std::string WithSeparator(std::string text, const std::string& sep)
{
    std::string out;
    for (char c : text) {
        if (c == '.') out += sep;
        else out += c;
    }
    return out;
}

// One byte stands for the locale's separator; anything else reads as ".".
char DecimalChar(const std::string& sep) { return sep == "," ? ',' : '.'; }
char ArgumentChar(const std::string& sep) { return DecimalChar(sep) == ',' ? ';' : ','; }

std::string EquationName(int eq) { return "y" + std::to_string(eq) + "'"; }

std::string Quoted(const std::string& name)
{
    constexpr std::size_t kShown = 32;
    return "\"" + (name.size() > kShown ? name.substr(0, kShown) + "..." : name) + "\"";
}

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// "f3" -> 3, anything else -> 0.
int FNumber(const std::string& name)
{
    if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return 0;
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!IsDigit(name[i])) return 0;
        n = n * 10 + (name[i] - '0');
    }
    return name[1] == '0' ? 0 : n;
}

bool IsNumberStart(const std::string& text, std::size_t p, char dec)
{
    return IsDigit(text[p]) || (text[p] == dec && p + 1 < text.size() && IsDigit(text[p + 1]));
}

// Past the number at p, with its exponent.
std::size_t NumberEnd(const std::string& text, std::size_t p, char dec)
{
    while (p < text.size() && (IsDigit(text[p]) || text[p] == dec)) ++p;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
        if (q < text.size() && IsDigit(text[q])) {
            p = q;
            while (p < text.size() && IsDigit(text[p])) ++p;
        }
    }
    return p;
}

// Plain ASCII only, every name known, fj only below eq, no assignment;
// throws the first fault found.
void ScanFormula(int eq, const std::string& text, char dec, const std::set<std::string>& known)
{
    const std::string who = EquationName(eq) + ": ";
    for (std::size_t p = 0; p < text.size();) {
        const char c = text[p];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            throw platform::Error(who + "the character at position " + std::to_string(p)
                                  + " cannot be used in a formula");
        if (IsNumberStart(text, p, dec)) {
            p = NumberEnd(text, p, dec); // its letters are no names
            continue;
        }
        if (IsNameStart(c)) {
            std::size_t end = p;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            const std::string name = text.substr(p, end - p);
            if (const int j = FNumber(name); j >= 1 && j <= kMaxEquations - 1) {
                if (j >= eq)
                    throw platform::Error(who + "\"" + name + "\" refers to equation " + std::to_string(j)
                                          + "; a formula can use only the f of equations below its own");
            } else if (!known.count(name)) {
                throw platform::Error(who + "unknown name " + Quoted(name));
            }
            p = end;
            continue;
        }
        if (c == '=') {
            const bool compares = (p + 1 < text.size() && text[p + 1] == '=')
                                  || (p > 0 && std::strchr("=<>!", text[p - 1]) != nullptr);
            if (!compares)
                throw platform::Error(who + "\"=\" at position " + std::to_string(p)
                                      + " would assign; use \"==\" to compare");
        }
        ++p;
    }
}

} // namespace

TEquationTexts BuiltInFormulas(const std::string& sep)
{
    TEquationTexts texts;
    for (int i = 0; i < kMaxEquations; ++i) texts[i] = i < 3 ? WithSeparator(kModelFormulas[i], sep) : "0";
    return texts;
}

TEquationTexts BuiltInStartingValues(const std::string&)
{
    TEquationTexts texts;
    texts.fill("0");
    return texts;
}

std::string FormulaHelp(const std::string& sep)
{
    const std::string dec(1, DecimalChar(sep)), arg(1, ArgumentChar(sep));
    return "Names: x, y1 ... y10, and f1 ... f9 for the value of a lower-numbered equation "
           "at the same point (in y3', f1 and f2).\n"
           "Operators: + - * / ^ and parentheses; numbers as 2" + dec + "5 or 1e-3.\n"
           "Functions: sin cos tan asin acos atan atan2 sinh cosh tanh exp ln (natural) log10 log2 "
           "sqrt abs sign rint, and min max sum avg of values separated by \"" + arg + "\".\n"
           "Constants: pi, _e. An empty formula is 0.";
}

TypedSystem::~TypedSystem() = default;

TypedSystem::TypedSystem(const TEquationTexts& texts, const std::string& sep, Evaluation evaluation)
{
    const char dec = DecimalChar(sep);
    const char arg = ArgumentChar(sep);
    // Names a formula may use, besides x, y1..y10 and f1..f9.
    std::set<std::string> known{"x", "pi"};
    for (int i = 1; i <= kMaxEquations; ++i) known.insert("y" + std::to_string(i));
    {
        mu::Parser probe;
        for (const auto& [name, fun] : probe.GetFunDef()) known.insert(name);
        for (const auto& [name, value] : probe.GetConst()) known.insert(name);
    }

    // What the parser's variables are bound to while checking; the programs
    // name them by slot, so nothing here is read after the constructor.
    std::array<double, kMaxEquations + 1> state{};
    std::array<double, kMaxEquations + 1> found{};
    std::uint32_t present = 0; // bit j: equation j has a formula

    platform::fp::FaultScope scope; // what a trial evaluation raises is not the caller's
    for (int eq = 1; eq <= kMaxEquations; ++eq) {
        const std::string& text = texts[static_cast<std::size_t>(eq - 1)];
        const std::string who = EquationName(eq) + ": ";
        const std::size_t first = text.find_first_not_of(' ');
        const std::string trimmed =
            first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') + 1 - first);
        if (trimmed.empty() || trimmed == "0") continue; // 0, which no evaluation needs to compute

        ScanFormula(eq, text, dec, known);
        mu::Parser parser;
        try {
            parser.EnableOptimizer(false); // folding constants would hide their faults
            parser.SetDecSep(dec);
            parser.SetThousandsSep(0);
            parser.SetArgSep(arg);
            // The library's own _pi stops at 13 digits.
            for (const char* name : {"pi", "_pi"}) parser.DefineConst(name, 3.141592653589793238462643);
            parser.DefineVar("x", &state[0]);
            for (int i = 1; i <= kMaxEquations; ++i) parser.DefineVar("y" + std::to_string(i), &state[static_cast<std::size_t>(i)]);
            for (int j = 1; j < eq; ++j) parser.DefineVar("f" + std::to_string(j), &found[static_cast<std::size_t>(j)]);
            parser.SetExpr(text);
            parser.Eval(); // parses now, so that every fault of the text shows here
            if (parser.GetNumResults() != 1)
                throw platform::Error(who + "one value expected; \"" + std::string(1, arg)
                                      + "\" separates values only inside a function's parentheses");
            auto program = std::make_unique<FormulaProgram>(
                TranslateFormula(parser, state.data(), found.data(), present));
            depth_ = std::max(depth_, program->depth);
            callsLibrary_ = callsLibrary_ || program->callsLibrary;
            programs_[static_cast<std::size_t>(eq - 1)] = std::move(program);
            present |= 1u << eq;
        } catch (const mu::Parser::exception_type& e) {
            throw platform::Error(who + e.GetMsg());
        } catch (const platform::Error& e) {
            if (std::string(e.what()).rfind(who, 0) == 0) throw;
            throw platform::Error(who + e.what());
        }
    }
    if (evaluation == Evaluation::GeneratedWherePossible) {
        StageCode::Programs programs{};
        for (std::size_t i = 0; i < programs.size(); ++i) programs[i] = programs_[i].get();
        code_ = StageCode::Generate(programs);
    }
}

// One stage: equations 1 to 10 in order, as the general entry calls a
// table's entries; each fj is found before it is named. The plain stage runs
// the generated code or the walk; the checked one, which replays a faulting
// step, always walks, testing the flags after every operation, and names the
// equation of the first fault. kSseOnly: no formula calls the library, so the
// SSE status register holds every flag a stage can raise.
template <bool kSse>
struct TypedSystem::StageEval {
    static constexpr bool kSseOnly = kSse;
    const TypedSystem& system;
    FormulaStorage& storage;

    template <class A>
    [[gnu::always_inline]] void EvalDerivatives(const TStateVector& v, double h, TSlopes& k) const
    {
        if constexpr (std::is_same_v<A, platform::fp::PlainArith>) {
            if (const StageCode* code = system.code_.get()) {
                code->Run(v, h, k.data(), storage);
                return;
            }
        }
        Walk<A>(v, h, k);
    }

    // Apart, so that the generated code's call stays small enough to inline.
    template <class A>
    [[gnu::noinline]] void Walk(const TStateVector& v, double h, TSlopes& k) const
    {
        const TypedSystem& s = system;
        double* found = storage.Found();
        double* stack = storage.Stack();
        for (int eq = 1; eq <= kMaxEquations; ++eq) {
            const FormulaProgram* program = s.programs_[static_cast<std::size_t>(eq - 1)].get();
            if (!program) {
                k[static_cast<std::size_t>(eq)] = A::Mul(h, 0.0); // an empty formula's f stays 0 too
                continue;
            }
            if constexpr (std::is_same_v<A, platform::fp::PlainArith>) {
                const double f = WalkFormula(*program, v, found, stack);
                found[eq] = f;
                k[static_cast<std::size_t>(eq)] = A::Mul(h, f);
            } else {
                try {
                    const double f = WalkFormulaChecked(*program, v, found, stack);
                    found[eq] = f;
                    k[static_cast<std::size_t>(eq)] = A::Mul(h, f);
                } catch (const platform::FloatError& e) {
                    throw FormulaFault(e.fault(), eq, v);
                }
            }
        }
    }
};

void TypedSystem::StageSlopes(const TStateVector& v, double h, std::array<double, kMaxEquations + 1>& k) const
{
    using namespace platform::fp;
    FormulaStorage storage(depth_);
    FaultScope scope;
    const StageEval<false> eval{*this, storage};
    eval.EvalDerivatives<PlainArith>(v, h, k);
    Publish(k.data());
    if (const int raised = RaisedFaults()) {
        ClearFaults();
        eval.EvalDerivatives<CheckedArith>(v, h, k);
        ThrowFault(raised);
    }
}

namespace {

// The stepping for each count of equations written out (see FixedEqCount):
// a typed stage is cheap enough for a rolled loop over the state to show.
template <class Eval>
void SolveCounted(const Eval& eval, std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                  double LowLimit, double UpperLimit, std::int32_t NumIntervals, TSolutionMatrix& Solution,
                  std::uint8_t& SolveError, TRunControl* control)
{
    auto run = [&](auto count) {
        SolveRK4With(eval, count, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals, Solution,
                     SolveError, control);
    };
    switch (NumEq) {
    case 1: return run(FixedEqCount<1>{});
    case 2: return run(FixedEqCount<2>{});
    case 3: return run(FixedEqCount<3>{});
    case 4: return run(FixedEqCount<4>{});
    case 5: return run(FixedEqCount<5>{});
    case 6: return run(FixedEqCount<6>{});
    case 7: return run(FixedEqCount<7>{});
    case 8: return run(FixedEqCount<8>{});
    case 9: return run(FixedEqCount<9>{});
    case 10: return run(FixedEqCount<10>{});
    default: return run(EqCount{NumEq}); // refused by the checks
    }
}

} // namespace

void TypedSystem::SolveRK4(std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                           double LowLimit, double UpperLimit, std::int32_t NumIntervals,
                           TSolutionMatrix& Solution, std::uint8_t& SolveError, TRunControl* control) const
{
    FormulaStorage storage(depth_); // this run's own
    if (callsLibrary_)
        SolveCounted(StageEval<false>{*this, storage}, NumEq, InitialValues, NumReturn, LowLimit, UpperLimit,
                     NumIntervals, Solution, SolveError, control);
    else
        SolveCounted(StageEval<true>{*this, storage}, NumEq, InitialValues, NumReturn, LowLimit, UpperLimit,
                     NumIntervals, Solution, SolveError, control);
}
