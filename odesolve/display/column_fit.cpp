#include "odesolve/display/column_fit.h"

#include "platform/floatconv.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace {

long long Sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0LL); }

} // namespace

std::vector<int> FitColumnWidths(const std::vector<int>& natural, const std::vector<int>& least, int room)
{
    const std::size_t n = natural.size();
    std::vector<int> floor(n);
    for (std::size_t c = 0; c < n; ++c) floor[c] = std::clamp(c < least.size() ? least[c] : 0, 0, natural[c]);
    if (Sum(natural) <= room || Sum(floor) > room) return natural;

    // The highest level every column is cut to (but not below its least width)
    // that still fits; the pixels left over go one each to the columns the
    // level cut, from the left.
    const auto at = [&](int level) {
        std::vector<int> widths(n);
        for (std::size_t c = 0; c < n; ++c) widths[c] = std::clamp(level, floor[c], natural[c]);
        return widths;
    };
    int low = 0, high = *std::max_element(natural.begin(), natural.end());
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (Sum(at(mid)) <= room) low = mid;
        else high = mid - 1;
    }
    std::vector<int> widths = at(low);
    long long left = room - Sum(widths);
    for (std::size_t c = 0; c < n && left > 0; ++c)
        if (widths[c] < natural[c]) {
            ++widths[c];
            --left;
        }
    return widths;
}

std::string FittedNumberText(double value, const std::string& sep, const std::function<bool(const std::string&)>& fits)
{
    std::string full = platform::FloatToStr(value, sep);
    if (fits(full)) return full;
    for (int digits = 14; digits >= 1; --digits) {
        std::string shorter = platform::FloatToStrDigits(value, digits, sep);
        if (fits(shorter)) return shorter;
    }
    return full;
}
