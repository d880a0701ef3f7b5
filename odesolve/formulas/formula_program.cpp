/*
 * Turns muParser's bytecode for one formula into a flat list of steps and evaluates such lists on
 * a small stack of doubles. TranslateFormula runs three passes in a fixed order: ReadCode emits
 * the steps with jumps still aimed at muParser tokens, RemapJumps turns those into step indices,
 * and CheckDepths simulates the stack and records its depth at each step. The walks test neither
 * bounds nor jump targets, so they depend on those passes having accepted the program. A construct
 * the passes do not know ends in an exception, not in a partial program.
 */
#include "odesolve/formulas/formula_program.h"

#include "platform/fpfault.h"
#include "platform/shortestfloat.h"

#include <muParser.h>

#include <cmath>
#include <iterator>

namespace odesolve {

namespace {

using Value = double;
using Pow = double (*)(double, double);

// muparser's operator ^, as its evaluator computes it.
const Pow kPow = static_cast<Pow>(std::pow);

[[noreturn]] void Unknown()
{
    throw platform::Error("the formula uses an operation this program cannot evaluate");
}

// Throws for a code that is not a two-operand operator; ReadCode sends it each token its own cases
// do not take.
FormulaOp BinaryOp(mu::ECmdCode code)
{
    switch (code) {
    case mu::cmLE: return FormulaOp::Le;
    case mu::cmGE: return FormulaOp::Ge;
    case mu::cmNEQ: return FormulaOp::Ne;
    case mu::cmEQ: return FormulaOp::Eq;
    case mu::cmLT: return FormulaOp::Lt;
    case mu::cmGT: return FormulaOp::Gt;
    case mu::cmADD: return FormulaOp::Add;
    case mu::cmSUB: return FormulaOp::Sub;
    case mu::cmMUL: return FormulaOp::Mul;
    case mu::cmDIV: return FormulaOp::Div;
    case mu::cmPOW: return FormulaOp::Pow;
    case mu::cmLAND: return FormulaOp::And;
    case mu::cmLOR: return FormulaOp::Or;
    default: Unknown();
    }
}

// One operation's result; in the checked walk its flags are tested before
// the next operation starts.
template <bool kChecked>
inline double Done(double value)
{
    if constexpr (kChecked) return platform::fp::Checked(value);
    return value;
}

// Only the checked walk pins its operands; in the plain walk the body is empty and costs nothing.
template <bool kChecked>
inline void Operands(double& a, double& b)
{
    if constexpr (kChecked) {
        platform::fp::Pin(a);
        platform::fp::Pin(b);
    }
}

// Casts the untyped pointer back to the signature for argc, since a call through another type is
// undefined. a points at the deepest argument, so they are passed in written order. The default
// case takes exactly ten, which holds because ReadCode refuses more and gives variable argument
// lists to CallMany.
double CallFixed(void (*fn)(), int argc, const double* a)
{
    switch (argc) {
    case 0: return reinterpret_cast<mu::fun_type0>(fn)();
    case 1: return reinterpret_cast<mu::fun_type1>(fn)(a[0]);
    case 2: return reinterpret_cast<mu::fun_type2>(fn)(a[0], a[1]);
    case 3: return reinterpret_cast<mu::fun_type3>(fn)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<mu::fun_type4>(fn)(a[0], a[1], a[2], a[3]);
    case 5: return reinterpret_cast<mu::fun_type5>(fn)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return reinterpret_cast<mu::fun_type6>(fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7: return reinterpret_cast<mu::fun_type7>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8: return reinterpret_cast<mu::fun_type8>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    case 9: return reinterpret_cast<mu::fun_type9>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    default:
        return reinterpret_cast<mu::fun_type10>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    }
}

// stack needs room for program.depth values. found must be the start of the storage's cells, not
// just an array of fj, because parameters are read from kParameterCell on in the same block.
template <bool kChecked>
double Walk(const FormulaProgram& program, const TStateVector& v, const double* found, double* stack)
{
    const FormulaStep* steps = program.steps.data();
    const std::size_t n = program.steps.size();
    int sp = 0; // values on the stack
    for (std::size_t i = 0; i < n; ++i) {
        const FormulaStep& s = steps[i];
        // Cases that finish here use continue; only two-operand operations break out to the shared
        // code below the switch.
        switch (s.op) {
        case FormulaOp::State: stack[sp++] = v[static_cast<std::size_t>(s.arg)]; continue;
        case FormulaOp::Found: stack[sp++] = found[s.arg]; continue;
        case FormulaOp::Number: stack[sp++] = s.value; continue;
        case FormulaOp::Parameter: stack[sp++] = found[FormulaStorage::kParameterCell + s.arg]; continue;
        case FormulaOp::JumpIfZero:
            // The target less one, because the loop's ++i follows: for target 7, i becomes 6 and
            // then 7. A target equal to n ends the walk. NaN is not equal to 0, so a NaN condition
            // takes the first branch.
            if (stack[--sp] == 0) i = static_cast<std::size_t>(s.arg) - 1;
            continue;
        case FormulaOp::Jump: i = static_cast<std::size_t>(s.arg) - 1; continue;
        case FormulaOp::SkipIfZero:
            if (stack[sp - 1] == 0) {
                // -0.0 also compares equal to 0, so the result is written as the plain 0.0 the And
                // step would have given. Otherwise the left side stays on the stack for And to
                // combine with the right.
                stack[sp - 1] = 0.0;
                i = static_cast<std::size_t>(s.arg) - 1;
            }
            continue;
        case FormulaOp::SkipIfNonZero:
            if (stack[sp - 1] != 0) {
                // A deciding left side such as 5, or NaN, becomes 1.0, the value the Or step would
                // have produced.
                stack[sp - 1] = 1.0;
                i = static_cast<std::size_t>(s.arg) - 1;
            }
            continue;
        case FormulaOp::Call: {
            // With sp 3 and two arguments, sp drops to 1, the arguments are stack[1] and stack[2],
            // and the result replaces stack[1]. Without arguments the result takes the next free
            // slot.
            sp -= s.arg;
            // Emits no instruction, but makes the compiler complete earlier writes to memory, the
            // arguments among them, before the call.
            if constexpr (kChecked) asm volatile("" ::: "memory");
            stack[sp] = Done<kChecked>(CallFixed(s.fn, s.arg, stack + sp));
            ++sp;
            continue;
        }
        case FormulaOp::CallMany: {
            sp -= s.arg;
            if constexpr (kChecked) asm volatile("" ::: "memory");
            stack[sp] = Done<kChecked>(reinterpret_cast<mu::multfun_type>(s.fn)(stack + sp, s.arg));
            ++sp;
            continue;
        }
        default: break;
        }
        // The right operand is on top; swapping the two would break Sub, Div, Pow and the ordered
        // comparisons.
        double a = stack[sp - 2];
        double b = stack[sp - 1];
        Operands<kChecked>(a, b);
        double r = 0.0;
        switch (s.op) {
        case FormulaOp::Add: r = a + b; break;
        case FormulaOp::Sub: r = a - b; break;
        case FormulaOp::Mul: r = a * b; break;
        case FormulaOp::Div: r = a / b; break;
        // The same pointer ReadCode stores in the step's fn, so every evaluator of the program can
        // reach the identical function.
        case FormulaOp::Pow: r = kPow(a, b); break;
        case FormulaOp::Lt: r = a < b; break;
        case FormulaOp::Le: r = a <= b; break;
        case FormulaOp::Gt: r = a > b; break;
        case FormulaOp::Ge: r = a >= b; break;
        case FormulaOp::Eq: r = a == b; break;
        case FormulaOp::Ne: r = a != b; break;
        case FormulaOp::And: r = a && b; break;
        case FormulaOp::Or: r = a || b; break;
        default: break;
        }
        stack[sp - 2] = Done<kChecked>(r);
        --sp;
    }
    return stack[0];
}

// A test that does not throw, for RightSides. Its codes must match BinaryOp's: one known only
// there would make RightSides return empty, and ReadCode would then emit no skips for the whole
// formula.
bool IsBinary(mu::ECmdCode code)
{
    switch (code) {
    case mu::cmLE: case mu::cmGE: case mu::cmNEQ: case mu::cmEQ: case mu::cmLT: case mu::cmGT:
    case mu::cmADD: case mu::cmSUB: case mu::cmMUL: case mu::cmDIV: case mu::cmPOW:
    case mu::cmLAND: case mu::cmLOR:
        return true;
    default: return false;
    }
}

// For each token where the right side of a && or || begins, that operator's
// token: muparser evaluates both sides, C only what decides. Found from the
// token where each value on the stack began. Empty for code it does not know
// (the translation then refuses it).
std::vector<std::vector<std::size_t>> RightSides(const mu::SToken* tokens, std::size_t count)
{
    // For a && b > 2 the tokens are a, b, 2, >, && (0 to 4). At > the begins 2 and 1 are popped
    // and 1 is pushed back; at && the right side therefore began at 1, giving at[1] = {4}.
    std::vector<std::vector<std::size_t>> at(count);
    std::vector<std::size_t> begins; // of each value on the stack
    std::vector<std::size_t> conditions; // of each open a ? b : c
    auto pop = [&](std::size_t& begin) {
        if (begins.empty()) return false;
        begin = begins.back();
        begins.pop_back();
        return true;
    };
    for (std::size_t t = 0; t < count; ++t) {
        const mu::SToken& tok = tokens[t];
        std::size_t a = 0, b = 0;
        switch (tok.Cmd) {
        case mu::cmEND: return at;
        case mu::cmVAR:
        case mu::cmVAL: begins.push_back(t); break;
        case mu::cmFUNC: {
            const int n = tok.Fun.argc >= 0 ? tok.Fun.argc : -tok.Fun.argc;
            // The last pop yields the first argument's beginning, which becomes the call's; a call
            // without arguments begins at its own token.
            std::size_t first = t;
            for (int i = 0; i < n; ++i)
                if (!pop(first)) return {};
            begins.push_back(first);
            break;
        }
        case mu::cmIF:
            if (!pop(a)) return {};
            // The condition's beginning waits here until the end-of-if marker, where it becomes
            // that of the whole a ? b : c. The values of both branches are popped, so the
            // conditional counts as one value.
            conditions.push_back(a);
            break;
        case mu::cmELSE:
            if (!pop(a)) return {};
            break;
        case mu::cmENDIF:
            if (!pop(a) || conditions.empty()) return {};
            begins.push_back(conditions.back());
            conditions.pop_back();
            break;
        default:
            if (!IsBinary(tok.Cmd) || !pop(b) || !pop(a)) return {};
            if (tok.Cmd == mu::cmLAND || tok.Cmd == mu::cmLOR) at[b].push_back(t);
            begins.push_back(a);
            break;
        }
    }
    return at;
}

} // namespace

// Flips the sign, so 0.0 gives -0.0, which 0 - value would not.
double Negated(double value) { return -value; }

namespace {

// Where our steps' variables lie.
struct Slots {
    const double* state;
    const double* found;
    // Bit j set means fj has a formula; for a clear bit ReadCode emits a Number step in place of a
    // read.
    std::uint32_t present;
    const double* parameters;
    int parameterCount;
};

// muparser's code as our steps, each jump still going to muparser's token
// index; index[t]: our step for muparser's token t (muparser has an
// end-of-if marker, which we leave out), index[count] the end.
FormulaProgram ReadCode(const mu::SToken* tokens, std::size_t count, const Slots& slots,
                        std::vector<std::int32_t>& index)
{
    const double* state = slots.state;
    const double* found = slots.found;
    const std::uint32_t present = slots.present;
    const double* parameters = slots.parameters;
    const int parameterCount = slots.parameterCount;
    if (count > (std::size_t{1} << 20)) Unknown(); // far beyond any formula a text can hold
    FormulaProgram program;
    // One entry more than there are tokens, so that a jump to the very end can be looked up too.
    index.assign(count + 1, 0);
    std::size_t end = count;
    const std::vector<std::vector<std::size_t>> rightSides = RightSides(tokens, count);
    for (std::size_t t = 0; t < count; ++t) {
        // Recorded before the skips are added, so a jump landing on this token meets them first.
        // In (c ? p : q) && r the jump after p lands on r, and would otherwise bypass the test of
        // the left side.
        index[t] = static_cast<std::int32_t>(program.steps.size());
        const mu::SToken& tok = tokens[t];
        if (t < rightSides.size()) {
            // The left side is on top: skip to past the operator when it decides.
            for (const std::size_t op : rightSides[t]) {
                FormulaStep skip;
                skip.op = tokens[op].Cmd == mu::cmLAND ? FormulaOp::SkipIfZero : FormulaOp::SkipIfNonZero;
                skip.arg = static_cast<std::int32_t>(op) + 1;
                program.steps.push_back(skip);
            }
        }
        FormulaStep step;
        switch (tok.Cmd) {
        case mu::cmEND: end = t; break;
        case mu::cmENDIF: continue;
        case mu::cmVAR: {
            const double* p = tok.Val.ptr;
            // Variables are recognised by address alone. The state range includes its last
            // element, for x and y1..y10, while the range of found leaves out both ends, so j runs
            // from 1 to kMaxEquations - 1.
            if (p >= state && p <= state + kMaxEquations) {
                step.op = FormulaOp::State;
                step.arg = static_cast<std::int32_t>(p - state);
            } else if (p > found && p < found + kMaxEquations) {
                const auto j = static_cast<std::int32_t>(p - found);
                step.op = (present >> j) & 1u ? FormulaOp::Found : FormulaOp::Number;
                step.arg = j;
            } else if (parameters && p >= parameters && p < parameters + parameterCount) {
                step.op = FormulaOp::Parameter;
                step.arg = static_cast<std::int32_t>(p - parameters);
            } else {
                Unknown();
            }
            break;
        }
        case mu::cmVAL: step.value = tok.Val.data2; break;
        case mu::cmFUNC: {
            // The walk passes only the values, so a callback that expects user data cannot be
            // served. A variable argument list has a negative argc and is not held to the limit of
            // ten.
            if (tok.Fun.cb._pUserData != nullptr || tok.Fun.argc > 10) Unknown();
            step.op = tok.Fun.argc >= 0 ? FormulaOp::Call : FormulaOp::CallMany;
            step.arg = tok.Fun.argc >= 0 ? tok.Fun.argc : -tok.Fun.argc;
            step.fn = tok.Fun.cb._pRawFun;
            program.callsLibrary = true;
            break;
        }
        // muparser goes on one past the step it lands on.
        case mu::cmIF:
            // In c ? p : q the tokens are c, if, p, else, q, end-of-if (0 to 5). The if has offset
            // 2 and goes to 4, the start of q; the else has offset 2 and goes to 6, past the
            // marker.
            step.op = FormulaOp::JumpIfZero;
            step.arg = static_cast<std::int32_t>(t) + tok.Oprt.offset + 1;
            break;
        case mu::cmELSE:
            step.op = FormulaOp::Jump;
            step.arg = static_cast<std::int32_t>(t) + tok.Oprt.offset + 1;
            break;
        default:
            step.op = BinaryOp(tok.Cmd);
            if (step.op == FormulaOp::Pow) {
                step.fn = reinterpret_cast<void (*)()>(kPow);
                program.callsLibrary = true;
            }
            break;
        }
        // The end token leaves the loop before a step is pushed for it.
        if (end != count) break;
        program.steps.push_back(step);
    }
    index[count] = static_cast<std::int32_t>(program.steps.size());
    const auto steps = static_cast<std::int32_t>(program.steps.size());
    // Tokens behind the end marker map to the end of the program.
    for (std::size_t t = end + 1; t <= count; ++t) index[t] = steps;

    return program;
}

// Each jump to our index of its muparser target; only forwards.
void RemapJumps(FormulaProgram& program, const std::vector<std::int32_t>& index)
{
    const std::size_t count = index.size() - 1;
    for (std::size_t i = 0; i < program.steps.size(); ++i) {
        FormulaStep& s = program.steps[i];
        const bool skips = s.op == FormulaOp::SkipIfZero || s.op == FormulaOp::SkipIfNonZero;
        if (s.op == FormulaOp::JumpIfZero || s.op == FormulaOp::Jump || skips) {
            const std::int32_t muTarget = s.arg;
            if (muTarget < 0 || static_cast<std::size_t>(muTarget) > count) Unknown();
            // In a && b > 2 the skip is step 1 and aims at token 5, behind the &&. Since the skip
            // itself shifted the later steps by one, that token is step 6, the end.
            s.arg = index[static_cast<std::size_t>(muTarget)];
            // Forward jumps guarantee that a walk terminates, and let CheckDepths settle every
            // target's depth in a single pass.
            if (s.arg <= static_cast<std::int32_t>(i)) Unknown(); // only forward
        }
    }
}

// The stack's depth at each step, and the deepest: a target's depth is the
// one its jumps leave, the same from every jump, and a formula leaves one
// value.
void CheckDepths(FormulaProgram& program)
{
    const auto steps = static_cast<std::int32_t>(program.steps.size());
    // -1 marks a step no jump lands on; the additional entry stands for the end of the program.
    std::vector<int> depthAt(program.steps.size() + 1, -1);
    int depth = 0;
    bool reached = true; // false after an unconditional jump
    auto land = [&](std::int32_t target, int d) {
        if (target < 0 || target > steps) Unknown();
        int& at = depthAt[static_cast<std::size_t>(target)];
        if (at >= 0 && at != d) Unknown();
        at = d;
    };
    for (std::size_t i = 0; i < program.steps.size(); ++i) {
        FormulaStep& s = program.steps[i];
        if (!reached) {
            // A step after an unconditional jump can be reached only by another jump. If none
            // lands here its depth is unknown, and the program is refused.
            if (depthAt[i] < 0) Unknown();
            depth = depthAt[i];
            reached = true;
        } else if (depthAt[i] >= 0 && depthAt[i] != depth) {
            Unknown();
        }
        // The depth before the step runs, so its top operand lies in slot depth - 1.
        s.depth = depth;
        switch (s.op) {
        case FormulaOp::State:
        case FormulaOp::Found:
        case FormulaOp::Number:
        case FormulaOp::Parameter: ++depth; break;
        case FormulaOp::Call:
        case FormulaOp::CallMany:
            if (depth < s.arg) Unknown();
            depth -= s.arg - 1;
            break;
        case FormulaOp::JumpIfZero:
            if (depth < 1) Unknown();
            --depth;
            land(s.arg, depth);
            break;
        case FormulaOp::Jump:
            land(s.arg, depth);
            reached = false;
            break;
        case FormulaOp::SkipIfZero:
        case FormulaOp::SkipIfNonZero:
            if (depth < 1) Unknown();
            // Both ways arrive at the same depth: in a && b > 2 the skip leaves 1, while the other
            // path climbs to 3, drops to 2 at > and to 1 at &&.
            land(s.arg, depth); // the left side stays, as the result
            break;
        default:
            if (depth < 2) Unknown();
            --depth;
            break;
        }
        if (depth > program.depth) program.depth = depth;
    }
    // When the last step is a jump, its target can only be the end, so the depth comes from there.
    // An empty program ends at depth 0 and is refused.
    if (!reached) depth = depthAt[program.steps.size()];
    else if (depthAt[program.steps.size()] >= 0 && depthAt[program.steps.size()] != depth) Unknown();
    if (depth != 1) Unknown();
}

} // namespace

// The pointers serve only to identify variables and are not read through, so they must be the
// addresses the parser's variables were bound to.
FormulaProgram TranslateFormula(const mu::ParserBase& parser, const double* state, const double* found,
                                std::uint32_t present, const double* parameters, int parameterCount)
{
    const mu::ParserByteCode& code = parser.GetByteCode();
    std::vector<std::int32_t> index;
    FormulaProgram program = ReadCode(code.GetBase(), code.GetSize(),
                                      Slots{state, found, present, parameters, parameterCount}, index);
    RemapJumps(program, index);
    CheckDepths(program);
    return program;
}

// One line per step with its index, the depth before it, and its operation, for example "1  [1]
// SkipIfZero to 6".
std::string ProgramText(const FormulaProgram& program)
{
    // Indexed by the enum's value. The assertion below catches a wrong number of names but not a
    // wrong order, so a new operation needs its name at the matching place.
    static constexpr const char* kNames[] = {"State", "Found", "Number", "Parameter", "Add", "Sub", "Mul", "Div",
                                             "Pow", "Lt", "Le", "Gt", "Ge", "Eq", "Ne", "And", "Or", "Call",
                                             "CallMany", "JumpIfZero", "Jump", "SkipIfZero", "SkipIfNonZero"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(FormulaOp::SkipIfNonZero) + 1);
    std::string text;
    for (std::size_t i = 0; i < program.steps.size(); ++i) {
        const FormulaStep& s = program.steps[i];
        text += std::to_string(i) + "  [" + std::to_string(s.depth) + "]  " + kNames[static_cast<std::size_t>(s.op)];
        switch (s.op) {
        case FormulaOp::State: text += s.arg == 0 ? " x" : " y" + std::to_string(s.arg); break;
        case FormulaOp::Found: text += " f" + std::to_string(s.arg); break;
        // Parameters are numbered from 1 in the text, from 0 in arg.
        case FormulaOp::Parameter: text += " " + std::to_string(s.arg + 1); break;
        case FormulaOp::Number: text += " " + platform::FloatToStrShortest(s.value, "."); break;
        case FormulaOp::Call:
        case FormulaOp::CallMany: text += " of " + std::to_string(s.arg); break;
        case FormulaOp::JumpIfZero:
        case FormulaOp::Jump:
        case FormulaOp::SkipIfZero:
        case FormulaOp::SkipIfNonZero: text += " to " + std::to_string(s.arg); break;
        default: break;
        }
        text += '\n';
    }
    return text;
}

double WalkFormula(const FormulaProgram& program, const TStateVector& v, const double* found, double* stack)
{
    return Walk<false>(program, v, found, stack);
}

// Shares the plain walk's template, so both take the same operations in the same order. Here the
// flags are tested after each call and each two-operand operation, comparisons included, but not
// after pushes and jumps.
double WalkFormulaChecked(const FormulaProgram& program, const TStateVector& v, const double* found,
                          double* stack)
{
    return Walk<true>(program, v, found, stack);
}

} // namespace odesolve
