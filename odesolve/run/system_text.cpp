/*
 * Converts a whole setup of the integrator to lines of "name = value" text and back. SystemText
 * writes the items in a fixed order and leaves out rows that the reader can fill in by itself.
 * ReadSystemText cuts the text into numbered lines and feeds them to a Reader, which sorts each by
 * its name and stores the value's text, not the number read from it. Finish then makes the checks
 * that need the whole text, such as missing inputs or formulas, so it must come after the last
 * line. Faults leave as platform::Error, and no partly filled setup is returned.
 */
#include "odesolve/run/system_text.h"

#include "odesolve/run/session.h"

#include "platform/errors.h"
#include "platform/floatconv.h"
#include "platform/quoting.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace odesolve {

namespace {

// Shared by the writer, the reader and the hint about letter case, so the three cannot drift
// apart.
constexpr const char* kAxisName = "HorizontalAxis";

// The result is a view into the caller's characters, so they must outlive it. A text of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The number is used as given: callers with an index from 0 add 1 first, so FormulaKey(0) is
// "y1'".
std::string Indexed(const char* letter, std::size_t n)
{
    std::string name = letter;
    name += std::to_string(n);
    return name;
}

std::string FormulaKey(std::size_t i) { return Indexed("y", i + 1) + "'"; }
std::string StartKey(std::size_t i) { return Indexed("y", i + 1) + "(x0)"; }

// "; " between a range's ends where "," is the decimal separator.
bool CommaIsDecimal(const std::string& sep) { return sep.find(',') != std::string::npos; }

// The equations a text writes whatever their texts: NumEq's, all ten while
// it is no count.
std::size_t WrittenRows(const std::string& numEqText, const std::string& sep)
{
    try {
        // Truncates as a count box does: "3.7" gives 3 rows, "-2" none and "1e300" all ten. The
        // clamp comes before the cast because converting a double outside the integer's range is
        // undefined.
        const double n = std::trunc(platform::StrToFloat(Trimmed(numEqText), sep));
        // NaN passes through std::clamp unchanged, so it has to be caught before the cast.
        if (std::isnan(n)) return kMaxEquations;
        return static_cast<std::size_t>(std::clamp(n, 0.0, static_cast<double>(kMaxEquations)));
    } catch (const platform::Error&) {
        // With no readable count, writing every row loses none of the user's texts.
        return kMaxEquations;
    }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// 1..10 for "y1" ... "y10" (with `suffix` after the number), else 0.
std::size_t EquationOf(std::string_view key, std::string_view suffix)
{
    // The size test guarantees at least one character between "y" and the suffix, which the look
    // at digits[0] below relies on.
    if (key.size() <= suffix.size() + 1 || key[0] != 'y' || !key.ends_with(suffix)) return 0;
    const std::string_view digits = key.substr(1, key.size() - 1 - suffix.size());
    // At most two digits keeps std::stoi far from overflow, and refusing a leading zero leaves one
    // spelling per equation: "y01'" is not "y1'".
    if (digits.size() > 2 || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) return 0;
    const std::size_t n = static_cast<std::size_t>(std::stoi(std::string(digits)));
    return n <= kMaxEquations ? n : 0;
}

// Whether key names an equation beyond the tenth ("y11'", "y0(x0)").
bool NamesMissingEquation(std::string_view key)
{
    // Asked after EquationOf has returned 0 for both suffixes, so a "y", digits and suffix that
    // match here are outside 1 to 10 or have a leading zero.
    for (std::string_view suffix : {std::string_view("'"), std::string_view("(x0)")}) {
        if (key.size() <= suffix.size() + 1 || key[0] != 'y' || !key.ends_with(suffix)) continue;
        const std::string_view digits = key.substr(1, key.size() - 1 - suffix.size());
        if (std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) return true;
    }
    return false;
}

// The item a key names but for its letters' case ("lowlimit"), else null.
const char* ItemInOtherCase(std::string_view key)
{
    // Folds A to Z alone, so the result does not depend on the C locale.
    const auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
                   const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                   return lower(p) == lower(q);
               });
    };
    for (const char* item : kInputNames)
        if (same(key, item)) return item;
    return same(key, kAxisName) ? kAxisName : nullptr;
}

// Collects one text into a SystemSetup. Call Line for the lines in order, then Finish once, since
// Finish moves the setup out. The first fault throws and ends the reading.
class Reader {
public:
    explicit Reader(const std::string& sep) : sep_(sep) {}

    void Line(std::size_t number, std::string_view line)
    {
        line_ = number;
        line = Trimmed(line);
        if (line.empty() || line.front() == '#') return;
        // Splits at the first "=", so a later one stays in the value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            fail("no \"=\" in '" + platform::Excerpt(line) + "'");
        const std::string key(Trimmed(line.substr(0, eq)));
        const std::string value(Trimmed(line.substr(eq + 1)));
        if (key.empty()) fail("no name before \"=\"");
        // Claimed before the value is looked at, so a second line for an item is refused even if
        // it repeats the same value.
        claim(key);

        // Exact names are tried first, then equations, then the two near misses that deserve a
        // message of their own. What is left must be a parameter; trying that earlier would blame
        // "lowlimit" or "y11'" on the parameter rules.
        for (std::size_t i = 0; i < kInputNames.size(); ++i)
            if (key == kInputNames[i]) return input(i, value);
        if (key == kAxisName) {
            // Only kept here: whether "y3" is a valid axis depends on NumEq, which may come on a
            // later line.
            axis_ = value;
            axisLine_ = line_;
            return;
        }
        if (const std::size_t n = EquationOf(key, "'")) return formula(n - 1, value);
        if (const std::size_t n = EquationOf(key, "(x0)")) return start(n - 1, value);
        if (NamesMissingEquation(key)) fail("there is no equation " + platform::Excerpt(key) + ": y1 ... y10 only");
        if (const char* item = ItemInOtherCase(key)) fail("'" + key + "' is written " + item);
        parameter(key, value);
    }

    SystemSetup Finish()
    {
        if (seen_.empty()) throw platform::Error("The text gives none of a system's items");
        for (std::size_t i = 0; i < kInputNames.size(); ++i)
            if (!inputLines_[i]) throw platform::Error(std::string("The text gives no ") + kInputNames[i]);
        // fail names the line in line_, so it is set back to the line at fault: a missing formula
        // is reported at NumEq's line, a bad axis at its own. The loop above has made sure that
        // NumEq's line is known.
        line_ = *inputLines_[4];
        for (std::size_t i = 0; i < numEq_; ++i)
            if (!formulaGiven_[i])
                fail("NumEq is " + std::to_string(numEq_) + ", but no line gives " + FormulaKey(i));
        if (axisLine_) {
            line_ = *axisLine_;
            bool known = axis_ == "x";
            // With NumEq 2 the axis may be x, y1 or y2; "y3" is refused although y3 may have a
            // formula in the text.
            for (std::size_t i = 1; i <= numEq_; ++i) known = known || axis_ == Indexed("y", i);
            if (!known)
                fail(std::string(kAxisName) + " is '" + platform::Excerpt(axis_) + "': x or one of y1 ... " +
                     Indexed("y", numEq_));
            setup_.HorizontalAxis = axis_;
        }
        return std::move(setup_);
    }

private:
    [[noreturn]] void fail(const std::string& reason) const
    {
        throw platform::Error("Line " + std::to_string(line_) + ": " + reason);
    }

    // Each item once.
    void claim(const std::string& key)
    {
        const auto [at, fresh] = seen_.emplace(key, line_);
        if (!fresh) fail(platform::Excerpt(key) + " is given twice (first on line " + std::to_string(at->second) + ")");
    }

    // A number as its box reads it, its error after the item's name.
    double number(const std::string& name, const std::string& value) const
    {
        try {
            return platform::StrToFloat(value, sep_);
        } catch (const platform::Error& e) {
            fail(name + ": " + e.what());
        }
    }

    void input(std::size_t i, const std::string& value)
    {
        // The limits are parsed just to find faults, and the number is dropped. The setup keeps
        // the text, so "1e1" does not turn into "10".
        if (i < 2) {
            number(kInputNames[i], value);
        } else {
            std::int32_t count = 0;
            try {
                count = ReadCount(value, kInputNames[i], sep_);
            } catch (const platform::Error& e) {
                fail(std::string(kInputNames[i]) + ": " + e.what());
            }
            // The range is tested on the truncated count: "3.9" passes as 3, "0.5" fails as 0.
            if (i == 4) {
                if (count < 1 || count > kMaxEquations)
                    fail("NumEq is '" + platform::Excerpt(value) + "': a count from 1 to " +
                         std::to_string(kMaxEquations));
                numEq_ = static_cast<std::size_t>(count);
            }
        }
        setup_.Inputs[i] = value;
        inputLines_[i] = line_;
    }

    void formula(std::size_t i, const std::string& value)
    {
        checkLength(FormulaKey(i), value);
        setup_.Formulas[i] = value;
        // Recorded apart from the text, since an empty or "0" formula that was given must differ
        // from one left out.
        formulaGiven_[i] = true;
    }

    void start(std::size_t i, const std::string& value)
    {
        checkLength(StartKey(i), value);
        setup_.StartingValues[i] = value;
    }

    void checkLength(const std::string& name, const std::string& value) const
    {
        if (value.size() > kMaxFormulaChars)
            fail(name + " is longer than " + std::to_string(kMaxFormulaChars) + " characters");
    }

    // "k = 2 in [0, 10]", or "[0; 10]".
    void parameter(const std::string& name, const std::string& value)
    {
        // The name was checked for emptiness in Line, so name[0] exists.
        if (const std::string fault = ParameterNameFault(name); !fault.empty()) {
            const bool nameLike = IsAsciiLetter(name[0]) && std::all_of(name.begin(), name.end(), [](char c) {
                return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_';
            });
            // A name as a parameter's would be, refused for what it is; else no item at all.
            fail(nameLike ? fault
                          : "'" + platform::Excerpt(name) + "' is not an item of a system, nor a parameter's name "
                                "(letters, digits and \"_\", starting with a letter)");
        }
        // Tested before the new row is added, so exactly kMaxParameters rows are accepted.
        if (setup_.Parameters.size() >= static_cast<std::size_t>(kMaxParameters))
            fail("more than " + std::to_string(kMaxParameters) + " parameters");
        const std::string form = name + " = value in [from" + (CommaIsDecimal(sep_) ? ";" : ",") + " to]";
        const std::size_t open = value.rfind('[');
        if (open == std::string::npos || value.back() != ']') fail(name + ": not of the form \"" + form + "\"");
        const std::string_view head = Trimmed(std::string_view(value).substr(0, open));
        // The blank before "in" is required: "2 in [0, 10]" passes, "2in [0, 10]" does not.
        if (!head.ends_with("in") || head.size() < 3 || (head[head.size() - 3] != ' ' && head[head.size() - 3] != '\t'))
            fail(name + ": not of the form \"" + form + "\"");
        const std::string_view range = std::string_view(value).substr(open + 1, value.size() - open - 2);
        // A ";" wins wherever it occurs. "," parts the ends only if it is not the decimal
        // separator: with ".", both "[0, 10]" and "[0; 10]" read, while with "," the text "[0,
        // 10]" is refused.
        char delimiter = ';';
        if (range.find(';') == std::string_view::npos && !CommaIsDecimal(sep_)) delimiter = ',';
        const std::size_t cut = range.find(delimiter);
        // A second delimiter is a fault too, so "[0, 5, 10]" is not read as a range from 0 to "5,
        // 10".
        if (cut == std::string_view::npos || range.find(delimiter, cut + 1) != std::string_view::npos)
            fail(name + ": not of the form \"" + form + "\"");
        ParameterTexts p{name, std::string(Trimmed(head.substr(0, head.size() - 2))),
                         std::string(Trimmed(range.substr(0, cut))), std::string(Trimmed(range.substr(cut + 1)))};
        number(name, p.Value);
        number(name + " from", p.From);
        number(name + " to", p.To);
        setup_.Parameters.push_back(std::move(p));
    }

    const std::string sep_;
    std::size_t line_ = 0;
    // Rows that no line gives keep these defaults, which is why SystemText may drop rows of "0"
    // above NumEq.
    SystemSetup setup_{{}, BuiltInStartingValues("."), BuiltInStartingValues("."), {}, {}};
    std::map<std::string, std::size_t> seen_; // item -> its line
    std::array<std::optional<std::size_t>, 5> inputLines_{};
    std::array<bool, kMaxEquations> formulaGiven_{};
    std::size_t numEq_ = 0;
    std::string axis_;
    std::optional<std::size_t> axisLine_;
};

} // namespace

bool IsParameterName(const std::string& name)
{
    // The rule the formulas read parameters by, which also keeps the text's own items.
    return ParameterNameFault(name).empty();
}

std::string SystemText(const SystemSetup& setup, const std::string& sep)
{
    std::string text;
    const auto line = [&](const std::string& key, std::string_view value) {
        text += key;
        text += " = ";
        text += Trimmed(value);
        text += '\n';
    };
    for (std::size_t i = 0; i < kInputNames.size(); ++i) line(kInputNames[i], setup.Inputs[i]);
    const std::size_t rows = WrittenRows(setup.Inputs[4], sep);
    // Rows up to NumEq are written even when "0", because Finish insists on their formulas. Above
    // it, an empty text is not "0" and is written too, so that it comes back empty.
    for (std::size_t i = 0; i < kMaxEquations; ++i)
        if (i < rows || Trimmed(setup.Formulas[i]) != "0") line(FormulaKey(i), setup.Formulas[i]);
    for (std::size_t i = 0; i < kMaxEquations; ++i)
        if (i < rows || Trimmed(setup.StartingValues[i]) != "0") line(StartKey(i), setup.StartingValues[i]);
    const char* delimiter = CommaIsDecimal(sep) ? "; " : ", ";
    for (const ParameterTexts& p : setup.Parameters) {
        std::string value(Trimmed(p.Value));
        value += " in [";
        value += Trimmed(p.From);
        value += delimiter;
        value += Trimmed(p.To);
        value += ']';
        line(std::string(Trimmed(p.Name)), value);
    }
    if (!setup.HorizontalAxis.empty()) line(kAxisName, setup.HorizontalAxis);
    return text;
}

SystemSetup ReadSystemText(const std::string& text, const std::string& sep)
{
    Reader reader(sep);
    std::string_view rest(text);
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3); // a byte order mark from an editor
    for (std::size_t number = 1; !rest.empty(); ++number) {
        // Views into text are handed on without copying; Reader copies what it keeps.
        const std::size_t end = rest.find_first_of("\r\n");
        reader.Line(number, rest.substr(0, end));
        if (end == std::string_view::npos) break;
        // "\r\n" counts as one line end, so line numbers match what an editor shows; a lone "\r"
        // or "\n" counts as one as well. At the text's last character compare sees a single
        // character, which does not match.
        rest.remove_prefix(end + (rest.compare(end, 2, "\r\n") == 0 ? 2 : 1));
    }
    return reader.Finish();
}

} // namespace odesolve
