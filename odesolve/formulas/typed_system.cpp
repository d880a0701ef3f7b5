#include "odesolve/formulas/typed_system.h"

#include "odesolve/formulas/formula_jit.h"
#include "odesolve/formulas/formula_program.h"
#include "odesolve/solver/rk4.h"

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/fpfault.h"
#include "platform/quoting.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>

namespace odesolve {

namespace {

// The built-in model, with "." for the decimal separator.
const char* const kModelFormulas[3] = {"((1 - y3) * 0.135 - y1) / 1.2", "(f1 * 1.0 + y1 - y2) / 0.5", "y2"};

// One byte stands for the decimal separator in a formula: "," where the
// locale writes ",", and "." wherever else, whatever the locale's own
// separator is (a formula is ASCII, and "٫" is not).
char DecimalChar(const std::string& sep) { return sep == "," ? ',' : '.'; }
char ArgumentChar(const std::string& sep) { return DecimalChar(sep) == ',' ? ';' : ','; }

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "y" + a
// temporary string when it inlines the insert at the front.
std::string Joined(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view p : parts) out.append(p.data(), p.size());
    return out;
}

std::string Indexed(std::string_view letter, int n) { return Joined({letter, std::to_string(n)}); }

std::string WithSeparator(std::string_view text, char dec)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '.', dec);
    return out;
}

std::string EquationName(int eq) { return Joined({Indexed("y", eq), "'"}); }

// The parser reads numbers through one process-wide locale (SetDecSep
// changes it for every parser alike), so each parser sets its separators
// right before it parses; nothing parses on another thread.
void UseSeparators(mu::Parser& parser, char dec, char arg)
{
    parser.SetDecSep(dec);
    parser.SetThousandsSep(0);
    parser.SetArgSep(arg);
}

double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
double Ln(double v) { return std::log(v); }

// Every function of one value a formula may name, as the C library defines
// it: the parser's own differ in the last bit (atanh, log2), round
// halves up in rint and keep -0 in abs. "log" is the natural logarithm, as
// "ln". Each evaluation path calls these.
constexpr std::pair<const char*, double (*)(double)> kFunctions[] = {
    {"sin", ::sin},     {"cos", ::cos},     {"tan", ::tan},     {"asin", ::asin},   {"acos", ::acos},
    {"atan", ::atan},   {"sinh", ::sinh},   {"cosh", ::cosh},   {"tanh", ::tanh},   {"asinh", ::asinh},
    {"acosh", ::acosh}, {"atanh", ::atanh}, {"exp", ::exp},     {"ln", Ln},         {"log", Ln},
    {"log10", ::log10}, {"log2", ::log2},   {"sqrt", ::sqrt},   {"abs", ::fabs},    {"rint", ::rint},
    {"sign", Sign},
};
double Atan2(double y, double x) { return std::atan2(y, x); }

std::string Quoted(const std::string& name) { return Joined({"\"", platform::Excerpt(name), "\""}); }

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

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The position a user counts, from 1, of the byte at p of UTF-8 text.
std::size_t PositionOf(const std::string& text, std::size_t p)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < p && i < text.size(); ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) ++chars;
    return chars + 1;
}

std::string PositionText(const std::string& text, std::size_t p)
{
    return Joined({"position ", std::to_string(PositionOf(text, p))});
}

// `the character "é" at position 3` or `a no-break space (U+00A0) at position 3`.
std::string CharacterAt(const std::string& text, std::size_t p)
{
    const auto [cp, length] = platform::CodePointAt(text, p);
    if (const char* name = platform::InvisibleName(cp))
        return Joined({name, " (", platform::CodeName(cp), ") at ", PositionText(text, p)});
    return Joined({"the character \"", std::string_view(text).substr(p, length), "\" at ", PositionText(text, p)});
}

// x, y1..y10 or f1..f9: what a starting value cannot name.
bool IsVariable(const std::string& name)
{
    if (name == "x") return true;
    for (int i = 1; i <= kMaxEquations; ++i)
        if (name == Indexed("y", i) || (i < kMaxEquations && name == Indexed("f", i))) return true;
    return false;
}

// Plain ASCII only, every name known, fj only below eq, no assignment, the
// formula's decimal separator; throws the first fault found after who.
// eq 0: a starting value, which names no variable.
void ScanFormula(const std::string& who, int eq, const std::string& text, char dec,
                 const std::set<std::string>& known)
{
    for (std::size_t p = 0; p < text.size();) {
        const char c = text[p];
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            throw platform::Error(who + CharacterAt(text, p) + " cannot be used in a formula");
        if (IsNumberStart(text, p, dec)) {
            p = NumberEnd(text, p, dec); // its letters are no names
            continue;
        }
        if (c == '.' && dec == ',')
            throw platform::Error(who + "\".\" at " + PositionText(text, p)
                                  + ": numbers here are written with \",\" as the decimal separator");
        if (IsNameStart(c)) {
            std::size_t end = p;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            const std::string name = text.substr(p, end - p);
            if (eq == 0 && IsVariable(name)) {
                throw platform::Error(who + "a starting value cannot use " + Quoted(name)
                                      + "; it may hold numbers, constants and functions");
            } else if (const int j = FNumber(name); j >= 1 && j <= kMaxEquations - 1) {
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
                throw platform::Error(who + "\"=\" at " + PositionText(text, p)
                                      + " would assign; use \"==\" to compare");
        }
        ++p;
    }
}

// The parser refuses a text of MaxLenExpression characters or more.
static_assert(kMaxFormulaChars + 1 == static_cast<std::size_t>(mu::MaxLenExpression));

std::string TooLong() { return Joined({"longer than ", std::to_string(kMaxFormulaChars), " characters"}); }

// The parser's complaint in our words: its kind and where, counted from 1.
std::string ParserFault(const mu::Parser::exception_type& e, const std::string& text)
{
    const std::string token = e.GetToken();
    const auto pos = static_cast<std::size_t>(e.GetPos());
    const std::string at = pos < text.size() ? " at " + PositionText(text, pos) : " at the end";
    const std::string what = token.empty() ? std::string() : " " + Quoted(token);
    switch (e.GetCode()) {
    case mu::ecUNEXPECTED_OPERATOR:
    case mu::ecUNEXPECTED_ARG_SEP:
    case mu::ecUNEXPECTED_ARG:
    case mu::ecUNEXPECTED_VAL:
    case mu::ecUNEXPECTED_VAR:
    case mu::ecUNEXPECTED_FUN:
    case mu::ecUNEXPECTED_PARENS:
    case mu::ecUNEXPECTED_CONDITIONAL:
    case mu::ecMISPLACED_COLON:
    case mu::ecUNASSIGNABLE_TOKEN:
        return "unexpected" + what + at;
    case mu::ecUNEXPECTED_EOF:
    case mu::ecVAL_EXPECTED:
        return "a value is missing" + at;
    case mu::ecMISSING_PARENS:
        return "a \")\" is missing" + at;
    case mu::ecMISSING_ELSE_CLAUSE:
        return "\"?\" needs its \":\"" + at;
    case mu::ecTOO_MANY_PARAMS:
        return "too many values for" + what;
    case mu::ecTOO_FEW_PARAMS:
        return "too few values for" + what;
    case mu::ecEXPRESSION_TOO_LONG:
        return TooLong();
    case mu::ecIDENTIFIER_TOO_LONG:
        return Joined({"a name longer than ", std::to_string(mu::MaxLenIdentifier), " characters", at});
    default:
        return "cannot be read" + at;
    }
}

// Names a formula may use, besides f1..f9 and the parameters; found once.
const std::set<std::string>& KnownNames()
{
    static const std::set<std::string> known = [] {
        std::set<std::string> names{"x", "pi"};
        for (int i = 1; i <= kMaxEquations; ++i) names.insert(Indexed("y", i));
        mu::Parser probe;
        for (const auto& [name, fun] : probe.GetFunDef()) names.insert(name);
        for (const auto& [name, value] : probe.GetConst()) names.insert(name);
        return names;
    }();
    return known;
}

// A parser that reads a formula as every evaluation here does: constants
// unfolded, so that their faults show; the C library's functions; pi to
// the last digit (the library's own _pi stops at 13).
void Configure(mu::Parser& parser, char dec, char arg)
{
    parser.EnableOptimizer(false);
    UseSeparators(parser, dec, arg);
    for (const auto& [name, function] : kFunctions) parser.DefineFun(name, function);
    parser.DefineFun("atan2", Atan2);
    parser.DefineInfixOprt("-", Negated); // the parser's own, -v, under a name the generated code knows
    for (const char* name : {"pi", "_pi"}) parser.DefineConst(name, 3.141592653589793238462643);
}

// Whether a text that is neither a number nor a formula was meant as a
// formula: it holds an operator, a parenthesis or a name formulas know.
// Else it is reported as the number it looks like ("'1,5' is not ...").
bool MeantAsFormula(const std::string& text, const std::string& sep, const std::set<std::string>& known)
{
    const char dec = DecimalChar(sep);
    for (std::size_t p = 0; p < text.size();) {
        const char c = text[p];
        if (!sep.empty() && text.compare(p, sep.size(), sep) == 0) {
            p += sep.size(); // the locale's own, as a number is written
        } else if (IsNumberStart(text, p, dec)) {
            p = NumberEnd(text, p, dec);
        } else if (IsNameStart(c)) {
            std::size_t end = p;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            const std::string name = text.substr(p, end - p);
            if (known.count(name) || IsVariable(name)) return true;
            p = end;
        } else if (c == ' ' || c == '.' || c == ',' || c == '+' || c == '-') {
            ++p;
        } else {
            return true;
        }
    }
    return false;
}

// Every parameter a parser reads, bound to bound[i].
void DefineParameters(mu::Parser& parser, const TParameterNames& names, double* bound)
{
    for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(kMaxParameters); ++i)
        parser.DefineVar(names[i], &bound[i]);
}

std::set<std::string> WithParameters(std::set<std::string> known, const TParameterNames& names)
{
    known.insert(names.begin(), names.end());
    return known;
}

// A formula without variables, checked as a right-hand side is and
// evaluated once by the checked walk, which names the first fault.
double StartingFormula(const std::string& text, const std::string& box, const std::string& sep,
                       const std::set<std::string>& known, const TParameterNames& names,
                       const TParameterValues& values)
{
    const std::string who = box + ": ";
    const char dec = DecimalChar(sep);
    const char arg = ArgumentChar(sep);
    ScanFormula(who, 0, text, dec, known);
    std::array<double, kMaxEquations + 1> unbound{};
    TParameterValues bound{};
    platform::fp::FaultScope scope; // the trial's flags are not the caller's
    FormulaProgram program;
    try {
        mu::Parser parser;
        Configure(parser, dec, arg);
        DefineParameters(parser, names, bound.data());
        parser.SetExpr(text);
        parser.Eval();
        if (parser.GetNumResults() != 1)
            throw platform::Error(who + "one value expected; \"" + std::string(1, arg)
                                  + "\" separates values only inside a function's parentheses");
        program = TranslateFormula(parser, unbound.data(), unbound.data(), 0, bound.data(),
                                   static_cast<int>(names.size()));
    } catch (const mu::Parser::exception_type& e) {
        throw platform::Error(who + ParserFault(e, text));
    } catch (const platform::Error& e) {
        if (std::string(e.what()).rfind(who, 0) == 0) throw;
        throw platform::Error(who + e.what());
    }
    FormulaStorage storage(program.depth, values);
    platform::fp::ClearFaults();
    try {
        return WalkFormulaChecked(program, TStateVector{}, storage.Found(), storage.Stack());
    } catch (const platform::FloatError& e) {
        throw platform::FloatError(e.Fault(), box);
    }
}

} // namespace

double ReadStartingValue(const std::string& text, const std::string& box, const std::string& sep,
                         const TParameterNames& names, const TParameterValues& values)
{
    std::string notANumber;
    try {
        return platform::StrToFloat(text, sep); // a plain number as ever
    } catch (const platform::FloatError& e) {
        throw platform::FloatError(e.Fault(), box);
    } catch (const platform::ConversionError& e) {
        notANumber = e.what();
    }
    CheckParameterNames(names);
    const std::set<std::string> known = WithParameters(KnownNames(), names);
    try {
        return StartingFormula(text, box, sep, known, names, values);
    } catch (const platform::FloatError&) {
        throw;
    } catch (const platform::Error&) {
        if (MeantAsFormula(text, sep, known)) throw;
        throw platform::ConversionError(box + ": " + notANumber);
    }
}

std::string ParameterNameFault(const std::string& name)
{
    if (name.empty()) return "a parameter needs a name";
    if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        return Joined({Quoted(name), ": a name starts with a letter"});
    if (!std::all_of(name.begin(), name.end(), IsNameChar))
        return Joined({Quoted(name), ": a name holds only letters, digits and \"_\""});
    if (name.size() > kMaxParameterNameChars)
        return Joined({Quoted(name), ": a name is at most ", std::to_string(kMaxParameterNameChars), " characters"});
    if (IsVariable(name))
        return Joined({Quoted(name), " is a variable's name in the formulas"});
    if (KnownNames().count(name) != 0)
        return Joined({Quoted(name), " is the name of a function or a constant"});
    // A whole system's text names its own items so, in any case of letters:
    // a parameter of such a name could be copied but not read back.
    static constexpr std::string_view kItems[] = {"lowlimit", "upperlimit", "numintervals", "numreturn", "numeq",
                                                  "horizontalaxis"};
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (std::find(std::begin(kItems), std::end(kItems), lower) != std::end(kItems))
        return Joined({Quoted(name), " is the name of an input of the system"});
    return {};
}

void CheckParameterNames(const TParameterNames& names)
{
    if (names.size() > static_cast<std::size_t>(kMaxParameters))
        throw platform::Error(Joined({"at most ", std::to_string(kMaxParameters), " parameters"}));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string row = Joined({"Parameter ", std::to_string(i + 1), ": "});
        if (const std::string fault = ParameterNameFault(names[i]); !fault.empty())
            throw platform::Error(row + fault);
        for (std::size_t j = 0; j < i; ++j)
            if (names[j] == names[i])
                throw platform::Error(Joined({row, Quoted(names[i]), " is already the name of parameter ",
                                              std::to_string(j + 1)}));
    }
}

TEquationTexts BuiltInFormulas(const std::string& sep)
{
    TEquationTexts texts;
    for (int i = 0; i < kMaxEquations; ++i)
        texts[static_cast<std::size_t>(i)] = i < 3 ? WithSeparator(kModelFormulas[i], DecimalChar(sep)) : "0";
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
           "at the same point (in y3', f1 and f2). Equations above NumEq take no part.\n"
           "Operators: + - * / ^ (power), comparisons (< <= > >= == !=, 1 when true), && and || "
           "(as in C, the right side only when the left does not decide: x != 0 && 1/x > 2 is 0 at x = 0) "
           "and a ? b : c; numbers as 2" + dec + "5 or 1e-3.\n"
           "Functions, as in C: sin cos tan asin acos atan sinh cosh tanh asinh acosh atanh (radians), "
           "atan2(y" + arg + " x), exp, ln and log (natural), log10, log2, sqrt, abs, "
           "sign (-1, 0 or 1), rint (to the nearest whole number, halves to even), "
           "and min max sum avg of values separated by \"" + arg + "\".\n"
           "Constants: pi, _e. An empty formula is 0. A starting value is a number or a formula "
           "without x, y or f, such as pi/2.\n"
           "Parameters: the names in the rows below, in formulas and starting values alike.";
}

namespace {

// A parser for equation eq's formula: the locale's separators, and each name
// it may read bound to its cell.
void BindFormula(mu::Parser& parser, int eq, char dec, char arg, std::array<double, kMaxEquations + 1>& state,
                 std::array<double, kMaxEquations + 1>& found, const TParameterNames& parameters,
                 TParameterValues& bound)
{
    Configure(parser, dec, arg);
    parser.DefineVar("x", &state[0]);
    for (int i = 1; i <= kMaxEquations; ++i) parser.DefineVar(Indexed("y", i), &state[static_cast<std::size_t>(i)]);
    for (int j = 1; j < eq; ++j) parser.DefineVar(Indexed("f", j), &found[static_cast<std::size_t>(j)]);
    DefineParameters(parser, parameters, bound.data());
}

} // namespace

std::string TranslationDump(const std::string& formula, const std::string& sep, int eq,
                            const TParameterNames& parameters)
{
    std::array<double, kMaxEquations + 1> state{};
    std::array<double, kMaxEquations + 1> found{};
    TParameterValues bound{};
    platform::fp::FaultScope scope;
    mu::Parser parser;
    std::string text;
    try {
        BindFormula(parser, eq, DecimalChar(sep), ArgumentChar(sep), state, found, parameters, bound);
        parser.SetExpr(formula);
        parser.Eval();
        // muparser prints its own dump to the console: caught here, beside ours.
        std::ostringstream theirs;
        std::streambuf* const console = std::cout.rdbuf(theirs.rdbuf());
        mu::ParserByteCode code(parser.GetByteCode());
        code.AsciiDump();
        std::cout.rdbuf(console);
        const std::uint32_t present = eq > 1 ? ((1u << eq) - 2) : 0; // every lower equation has a formula
        text = "muparser:\n" + theirs.str() + "ours:\n"
               + ProgramText(TranslateFormula(parser, state.data(), found.data(), present, bound.data(),
                                              static_cast<int>(parameters.size())));
    } catch (const mu::Parser::exception_type& e) {
        throw platform::Error(EquationName(eq) + ": " + ParserFault(e, formula));
    }
    return text;
}

TypedSystem::~TypedSystem() = default;

TypedSystem::TypedSystem(const TEquationTexts& texts, const std::string& sep, int numEq,
                         const TParameterNames& parameters, Evaluation evaluation)
    : separator_(sep), formulas_(texts), numEq_(numEq), parameterNames_(parameters)
{
    const char dec = DecimalChar(sep);
    const char arg = ArgumentChar(sep);
    CheckParameterNames(parameters);
    const std::set<std::string> known = WithParameters(KnownNames(), parameters);

    // What the parser's variables are bound to while checking; the programs
    // name them by slot, so nothing here is read after the constructor.
    std::array<double, kMaxEquations + 1> state{};
    std::array<double, kMaxEquations + 1> found{};
    TParameterValues bound{};
    std::uint32_t present = 0; // bit j: equation j has a formula

    platform::fp::FaultScope scope; // what a trial evaluation raises is not the caller's
    // Equations above numEq take no part: neither checked nor evaluated, each counts as 0.
    const int checked = std::clamp(numEq, 0, kMaxEquations);
    for (int eq = 1; eq <= checked; ++eq) {
        const std::string& text = texts[static_cast<std::size_t>(eq - 1)];
        const std::string who = EquationName(eq) + ": ";
        const std::size_t first = text.find_first_not_of(' ');
        const std::string trimmed =
            first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') + 1 - first);
        if (trimmed.empty() || trimmed == "0") continue; // 0, which no evaluation needs to compute

        ScanFormula(who, eq, text, dec, known);
        if (text.size() > kMaxFormulaChars) throw platform::Error(who + TooLong());
        mu::Parser parser;
        try {
            BindFormula(parser, eq, dec, arg, state, found, parameters, bound);
            parser.SetExpr(text);
            parser.Eval(); // parses now, so that every fault of the text shows here
            if (parser.GetNumResults() != 1)
                throw platform::Error(who + "one value expected; \"" + std::string(1, arg)
                                      + "\" separates values only inside a function's parentheses");
            auto program = std::make_unique<FormulaProgram>(
                TranslateFormula(parser, state.data(), found.data(), present, bound.data(),
                                 static_cast<int>(parameters.size())));
            depth_ = std::max(depth_, program->depth);
            callsLibrary_ = callsLibrary_ || program->callsLibrary;
            programs_[static_cast<std::size_t>(eq - 1)] = std::move(program);
            present |= 1u << eq;
        } catch (const mu::Parser::exception_type& e) {
            throw platform::Error(who + ParserFault(e, text));
        } catch (const platform::Error& e) {
            if (std::string(e.what()).rfind(who, 0) == 0) throw;
            throw platform::Error(who + e.what());
        }
    }
    if (evaluation == Evaluation::GeneratedWherePossible) {
        StageCode::Programs programs{};
        for (std::size_t i = 0; i < programs.size(); ++i) programs[i] = programs_[i].get();
        code_ = StageCode::Generate(programs);
        if (code_) stepCode_ = StepCode::Generate(programs, numEq);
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
    static constexpr bool kXOnGrid = true; // formulas may read x: no drift from the grid
    // A test of the flags after every step would cost a tenth of a step.
    static constexpr std::int64_t kStepsPerFlagTest = 64;
    const TypedSystem& system;
    FormulaStorage& storage;

    // What the replay finds in the step's own arithmetic names its
    // component and the x the step starts from.
    [[noreturn]] void ThrowStepFault(platform::FloatFault fault, int i, double x) const
    {
        throw StepFault(fault, i, x,
                        Joined({i == 0 ? std::string("x") : Indexed("y", i), " at x = ",
                                platform::FloatToStr(x, system.separator_)}));
    }
    [[noreturn]] void ThrowWidthFault(platform::FloatFault fault) const
    {
        throw platform::FloatError(fault, "UpperLimit - LowLimit");
    }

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

    // Whole steps in the plain arithmetic as generated code, where there
    // is code for this count of equations.
    bool StepsWhole(int numEq) const { return system.stepCode_ && system.stepCode_->NumEq() == numEq; }
    void WholeSteps(const TStateVector& cur, StepRecord* records, std::int64_t count, double h) const
    {
        static_assert(sizeof(StepRecord) == sizeof(double) * StepCode::kRecordDoubles
                      && offsetof(StepRecord, xHalf) == sizeof(double) * StepCode::kHalfXDouble);
        system.stepCode_->Run(cur, records->state.data(), count, h, storage);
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
                    // The replay names the equation and the stage's x.
                    throw FormulaFault(e.Fault(), eq, v,
                                       EquationName(eq) + " at x = " + platform::FloatToStr(v[0], s.separator_));
                }
            }
        }
    }
};

std::uint32_t TypedSystem::Reads(int eq) const
{
    if (eq < 1 || eq > kMaxEquations) return 0;
    const FormulaProgram* program = programs_[static_cast<std::size_t>(eq - 1)].get();
    std::uint32_t reads = 0;
    if (!program) return reads;
    for (const FormulaStep& step : program->steps) {
        if (step.op == FormulaOp::State) reads |= std::uint32_t{1} << step.arg;
        // An fj is always of a lower equation: this ends.
        else if (step.op == FormulaOp::Found && step.arg < eq) reads |= Reads(step.arg);
    }
    return reads;
}

void TypedSystem::StageSlopes(const TStateVector& v, double h, std::array<double, kMaxEquations + 1>& k,
                              const TParameterValues& parameters) const
{
    using namespace platform::fp;
    FormulaStorage storage(depth_, parameters);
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

void TypedSystem::PlaneSlopes(const TStateVector& first, double h, const PlaneGrid& grid, int ea, int eb,
                              double* outA, double* outB, const TParameterValues& parameters) const
{
    using namespace platform::fp;
    FormulaStorage storage(depth_, parameters);
    FaultScope scope;
    const StageEval<false> eval{*this, storage};
    TStateVector v = first;
    std::array<double, kMaxEquations + 1> k{};
    const auto a = static_cast<std::size_t>(grid.a), b = static_cast<std::size_t>(grid.b);
    const auto ka = static_cast<std::size_t>(ea), kb = static_cast<std::size_t>(eb);
    // One point; false if its stage raised a fault.
    const auto at = [&](std::size_t col, std::size_t row, bool check) {
        v[a] = grid.a0 + static_cast<double>(col) * grid.da;
        v[b] = grid.b0 + static_cast<double>(row) * grid.db;
        eval.EvalDerivatives<PlainArith>(v, h, k);
        Publish(k.data());
        const std::size_t point = row * grid.cols + col;
        outA[point] = k[ka];
        outB[point] = k[kb];
        if (!check || RaisedFaults() == 0) return true;
        ClearFaults();
        outA[point] = outB[point] = NAN;
        return false;
    };
    for (std::size_t row = 0; row < grid.rows; ++row) {
        for (std::size_t col = 0; col < grid.cols; ++col) at(col, row, false);
        if (RaisedFaults() == 0) continue;
        // Some point of the row faulted: the row again, point by point.
        ClearFaults();
        for (std::size_t col = 0; col < grid.cols; ++col) at(col, row, true);
    }
}

namespace {

// The stepping for each count of equations written out (see FixedEqCount):
// a typed stage is cheap enough for a rolled loop over the state to show.
template <class Eval>
void SolveCounted(const Eval& eval, std::int32_t NumEq, const TStateVector& InitialValues, std::int32_t NumReturn,
                  double LowLimit, double UpperLimit, std::int32_t NumIntervals, TSolutionMatrix& Solution,
                  std::uint8_t& SolveError, TRunControl* control, PlotTrace* trace)
{
    auto run = [&](auto count) {
        SolveRK4With(eval, count, InitialValues, NumReturn, LowLimit, UpperLimit, NumIntervals, Solution,
                     SolveError, control, trace);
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
                           TSolutionMatrix& Solution, std::uint8_t& SolveError, TRunControl* control,
                           PlotTrace* trace, const TParameterValues& parameters) const
{
    FormulaStorage storage(depth_, parameters); // this run's own, with its parameters' values
    if (callsLibrary_)
        SolveCounted(StageEval<false>{*this, storage}, NumEq, InitialValues, NumReturn, LowLimit, UpperLimit,
                     NumIntervals, Solution, SolveError, control, trace);
    else
        SolveCounted(StageEval<true>{*this, storage}, NumEq, InitialValues, NumReturn, LowLimit, UpperLimit,
                     NumIntervals, Solution, SolveError, control, trace);
}

} // namespace odesolve
