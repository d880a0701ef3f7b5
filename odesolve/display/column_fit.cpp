/*
 * Divides a table's width among its columns and shortens numbers to fit a cell. Widths are settled
 * from the natural and least widths alone, while the texts are tried from the longest down until
 * the caller's own measure accepts one.
 */
#include "odesolve/display/column_fit.h"

#include "platform/floatconv.h"
#include "platform/shortestfloat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace odesolve {

namespace {

long long Sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0LL); }

} // namespace

std::vector<int> FitColumnWidths(const std::vector<int>& natural, const std::vector<int>& least, int room)
{
    const std::size_t n = natural.size();
    std::vector<int> floor(n);
    // A missing least width counts as 0, and one above the natural width is lowered to it, so the
    // later clamps to [floor, natural] have ordered bounds. Natural widths must not be negative.
    for (std::size_t c = 0; c < n; ++c) floor[c] = std::clamp(c < least.size() ? least[c] : 0, 0, natural[c]);
    if (Sum(natural) <= room) {
        std::vector<int> widths = natural;
        const long long left = room - Sum(natural);
        // With widths 50, 30, 20 and room 107, 7 are left: each column gets 2 and the first 1
        // more, giving 53, 32, 22.
        for (std::size_t c = 0; c < n; ++c)
            widths[c] += static_cast<int>(left / static_cast<long long>(n)
                                          + (static_cast<long long>(c) < left % static_cast<long long>(n) ? 1 : 0));
        return widths;
    }
    if (Sum(floor) > room) return natural;

    // The highest level every column is cut to (but not below its least width)
    // that still fits; the pixels left over go one each to the columns the
    // level cut, from the left.
    const auto at = [&](int level) {
        std::vector<int> widths(n);
        for (std::size_t c = 0; c < n; ++c) widths[c] = std::clamp(level, floor[c], natural[c]);
        return widths;
    };
    int low = 0, high = *std::max_element(natural.begin(), natural.end());
    // Level 0 gives the least widths, known to fit. Rounding mid up makes low = mid always
    // advance; rounded down, the search would stall at high = low + 1.
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (Sum(at(mid)) <= room) low = mid;
        else high = mid - 1;
    }
    std::vector<int> widths = at(low);
    long long left = room - Sum(widths);
    // Natural widths 100, 100, 20 with small least widths in 151 pixels give level 65, so 65 + 65
    // + 20 leaves 1 and the first column becomes 66.
    for (std::size_t c = 0; c < n && left > 0; ++c)
        if (widths[c] < natural[c]) {
            ++widths[c];
            --left;
        }
    return widths;
}

std::vector<std::string> CellTexts(double value, const std::string& sep, int fewestDigits)
{
    std::vector<std::string> texts{platform::FloatToStrShortest(value, sep)};
    if (value == 0.0 || !std::isfinite(value)) return texts;
    // The whole text's significant digits: those of the shortest d.ddde±x.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    int digits = 0;
    for (const char* c = buf; c < res.ptr && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
    for (int d = digits - 1; d >= std::max(fewestDigits, 1); --d) {
        // DBL_MAX rounds up to values beyond any double ("1.8E308"): not those.
        const std::string plain = platform::FloatToStrDigits(value, d);
        double back = 0;
        if (std::from_chars(plain.data(), plain.data() + plain.size(), back).ec != std::errc()) continue;
        std::string rounded = platform::FloatToStrDigits(value, d, sep);
        if (rounded != texts.back()) texts.push_back(std::move(rounded));
    }
    return texts;
}

std::string FittedNumberText(double value, const std::string& sep, const std::function<bool(const std::string&)>& fits)
{
    const std::vector<std::string> texts = CellTexts(value, sep, 1);
    for (const std::string& text : texts)
        if (fits(text)) return text;
    return texts.front();
}

} // namespace odesolve
