#include "odesolve/solver/orbit_coverage.h"

#include <algorithm>

namespace odesolve {

namespace {

// The grid holds the extent in two thirds of its cells each way, so that
// the path spreads a sixth of it before the grid moves; the cells double
// when it needs more, so it keeps at least a third, the cells wanted.
constexpr int kGridPerWanted = 3;
// At most this many cells in a grid: 4 MiB, 8 with the spare one. (A
// larger plot than this serves takes a second run.)
constexpr double kMostCells = 32.0 * 1024 * 1024;
// Cells of 2^-1000 and finer would not be finite in the other direction.
constexpr int kFinest = -1000, kCoarsest = 1000;

// floor(cell / 2^shift), also for shifts of 63 and more.
std::int64_t Coarser(std::int64_t cell, int shift)
{
    if (shift >= 63) return cell < 0 ? -1 : 0;
    return cell >> shift;
}

} // namespace

OrbitCoverage::OrbitCoverage(int horizontal, int vertical, int cols, int rows)
    : horizontal_(horizontal), vertical_(vertical)
{
    double wx = std::clamp(cols, 16, kMaxCells), wy = std::clamp(rows, 16, kMaxCells);
    const double all = kGridPerWanted * kGridPerWanted * wx * wy;
    if (all > kMostCells) {
        const double shrink = std::sqrt(kMostCells / all);
        wx = std::max(16.0, std::floor(wx * shrink));
        wy = std::max(16.0, std::floor(wy * shrink));
    }
    across_.wanted = static_cast<int>(wx);
    up_.wanted = static_cast<int>(wy);
    for (Axis* a : {&across_, &up_}) {
        a->cells = kGridPerWanted * a->wanted;
        a->cellsD = a->cells;
    }
    Clear();
}

void OrbitCoverage::Clear()
{
    // Both grids allocated at the first point; the spare one is kept clear.
    if (started_ && !broken_) std::fill(bits_.begin(), bits_.end(), 0);
    drawn_.assign(std::size_t{1} << kDrawnBits, 0);
    started_ = broken_ = hasLast_ = false;
    minI_ = minJ_ = 0;
    maxI_ = maxJ_ = -1;
    // No point is inside until the first one places the grid.
    for (Axis* a : {&across_, &up_}) {
        a->exponent = 0;
        a->perCell = 0;
        a->first = 0;
        a->firstD = 1;
    }
}

void OrbitCoverage::outside(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        hasLast_ = false;
        return;
    }
    if (broken_) return;
    double xlo = x, xhi = x, ylo = y, yhi = y;
    if (started_ && maxI_ >= minI_) {
        // The extent so far, by the middles of the outermost covered cells.
        xlo = std::min(xlo, across_.Middle(minI_));
        xhi = std::max(xhi, across_.Middle(maxI_));
        ylo = std::min(ylo, up_.Middle(minJ_));
        yhi = std::max(yhi, up_.Middle(maxJ_));
    }
    regrid(xlo, xhi, ylo, yhi);
    if (broken_) return;
    const double u = x * across_.perCell - across_.firstD, v = y * up_.perCell - up_.firstD;
    to(std::clamp(static_cast<int>(u), 0, across_.cells - 1), std::clamp(static_cast<int>(v), 0, up_.cells - 1));
}

void OrbitCoverage::regrid(double xlo, double xhi, double ylo, double yhi)
{
    const Axis oldAcross = across_, oldUp = up_;
    const auto place = [&](Axis& a, double lo, double hi) {
        int e = a.exponent;
        if (!started_) {
            // Nearly as fine as a double tells values apart there, the
            // cells' numbers well inside what a double holds whole.
            const double big = std::max(std::fabs(lo), std::fabs(hi));
            e = big > 0 ? std::max(kFinest, std::ilogb(big) - 48) : kFinest;
        }
        // The finest cells that hold the extent in two thirds of the grid.
        const auto cellOf = [&](double value, int exponent) { return std::floor(std::ldexp(value, -exponent)); };
        while (e < kCoarsest && cellOf(hi, e) - cellOf(lo, e) + 1 > 2 * a.cells / 3) ++e;
        const double loCell = cellOf(lo, e), span = cellOf(hi, e) - loCell + 1;
        const double first = loCell - std::floor((a.cells - span) / 2);
        if (e >= kCoarsest || !(std::fabs(first) < 0x1p52)) return false;
        a.exponent = e;
        a.perCell = std::ldexp(1.0, -e);
        a.first = static_cast<std::int64_t>(first);
        a.firstD = first;
        return true;
    };
    if (!place(across_, xlo, xhi) || !place(up_, ylo, yhi)) {
        broken_ = true;
        bits_ = {};
        spare_ = {};
        return;
    }
    const std::size_t cols = static_cast<std::size_t>(across_.cells);
    if (bits_.empty()) {
        bits_.assign(cols * static_cast<std::size_t>(up_.cells) / 64 + 1, 0);
        spare_ = bits_;
    }
    // The covered cells into the new grid, each in the cell that holds it:
    // only the rows they lie in are read, and cleared for the next time.
    const auto moved = [&](const Axis& was, const Axis& now, std::int64_t cell, int& out) {
        const std::int64_t c = Coarser(was.first + cell, now.exponent - was.exponent) - now.first;
        if (c < 0 || c >= now.cells) return false;
        out = static_cast<int>(c);
        return true;
    };
    if (started_ && maxI_ >= minI_) {
        const std::size_t from = static_cast<std::size_t>(minJ_) * cols / 64;
        const std::size_t to = std::min(bits_.size(), (static_cast<std::size_t>(maxJ_) + 1) * cols / 64 + 1);
        for (std::size_t w = from; w < to; ++w) {
            for (std::uint64_t word = bits_[w]; word; word &= word - 1) {
                const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
                int i = 0, j = 0;
                if (moved(oldAcross, across_, static_cast<std::int64_t>(at % cols), i)
                    && moved(oldUp, up_, static_cast<std::int64_t>(at / cols), j))
                    spare_[(static_cast<std::size_t>(j) * cols + static_cast<std::size_t>(i)) / 64] |=
                        std::uint64_t{1} << ((static_cast<std::size_t>(j) * cols + static_cast<std::size_t>(i)) % 64);
            }
            bits_[w] = 0;
        }
        bits_.swap(spare_);
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        const bool inside = moved(oldAcross, across_, minI_, i0) && moved(oldAcross, across_, maxI_, i1)
                            && moved(oldUp, up_, minJ_, j0) && moved(oldUp, up_, maxJ_, j1);
        // (Inside always, as the new grid holds the extent; else the whole grid.)
        if (inside) {
            minI_ = i0, maxI_ = i1, minJ_ = j0, maxJ_ = j1;
        } else {
            minI_ = minJ_ = 0;
            maxI_ = across_.cells - 1;
            maxJ_ = up_.cells - 1;
        }
        if (hasLast_) hasLast_ = moved(oldAcross, across_, lastI_, lastI_) && moved(oldUp, up_, lastJ_, lastJ_);
    }
    std::fill(drawn_.begin(), drawn_.end(), 0);
    started_ = true;
}

bool OrbitCoverage::FineFor(const Box& box, int width, int height) const
{
    if (!started_ || broken_) return false;
    // Half a pixel, as a second run's grid: a line two pixels wide then
    // keeps within two pixels of the path.
    const double px = std::fabs((box.x1 - box.x0) / width) / 2, py = std::fabs((box.y1 - box.y0) / height) / 2;
    return std::ldexp(1.0, across_.exponent) <= px && std::ldexp(1.0, up_.exponent) <= py;
}

void OrbitCoverage::line(int i0, int j0, int i1, int j1)
{
    cover(i0, j0, i1, j1);
    // Every cell the line between the two cells' centres enters (Bresenham's),
    // by the bit's number as it goes: a step across is 1, a step up a row.
    const int di = std::abs(i1 - i0), dj = -std::abs(j1 - j0);
    const std::ptrdiff_t si = i0 < i1 ? 1 : -1, sj = (j0 < j1 ? 1 : -1) * static_cast<std::ptrdiff_t>(across_.cells);
    std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j0) * across_.cells + i0;
    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(j1) * across_.cells + i1;
    std::uint64_t* bits = bits_.data();
    int err = di + dj;
    for (;;) {
        bits[static_cast<std::size_t>(at) / 64] |= std::uint64_t{1} << (static_cast<std::size_t>(at) % 64);
        if (at == end) break;
        const int e2 = 2 * err;
        if (e2 >= dj) {
            err += dj;
            at += si;
        }
        if (e2 <= di) {
            err += di;
            at += sj;
        }
    }
}

} // namespace odesolve
