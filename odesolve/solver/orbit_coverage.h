#pragma once
// Which cells of the plane (one component across, another up) a run's path
// went through, each step's segment from the state before, gathered during
// the run itself: the run does not know the plot's box yet, so the grid
// follows the path as it spreads. Its cells are powers of two of the real
// units each way, on a grid fixed at 0, and when the path outgrows the grid
// the cells double and the covered ones merge (a cell of the coarser grid is
// four of the finer one), so nothing covered is lost. At the end at least
// `cols` x `rows` cells span the path's extent: half a pixel of a plot of
// the extent when they are twice its pixels. No widgets.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace odesolve {

// (Whole cache lines: a thread beside the stepping covers it.)
class alignas(64) OrbitCoverage {
public:
    // Component `vertical` against `horizontal` (0 is x), at least cols x
    // rows cells over the path's extent (each clamped to 16..kMaxCells).
    OrbitCoverage(int horizontal, int vertical, int cols, int rows);

    static constexpr int kMaxCells = 8192;

    int Horizontal() const { return horizontal_; }
    int Vertical() const { return vertical_; }

    // Forgets the path.
    void Clear();
    // The next state's point: the segment from the last one is covered.
    // Points that are not finite break the path.
    void Add(double x, double y)
    {
        const double u = x * across_.perCell - across_.firstD, v = y * up_.perCell - up_.firstD;
        if (!(u >= 0 && u < across_.cellsD && v >= 0 && v < up_.cellsD)) return outside(x, y);
        to(static_cast<int>(u), static_cast<int>(v));
    }

    // The box of real values of an image, width x height pixels, the first
    // pixel at (x0, y0) and rows counted up from it.
    struct Box {
        double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    };
    // Whether the path was covered with cells no larger than half a pixel
    // of such an image each way (false before a point, or after values no
    // grid of doubles holds).
    bool FineFor(const Box& box, int width, int height) const;
    // f(col, row) for each pixel of the image the covered path paints: for
    // each covered cell the two by two pixels nearest its middle, a line two
    // pixels wide (pixels may come more than once).
    template <class F>
    void ForEachPixel(const Box& box, int width, int height, F f) const
    {
        if (!started_ || broken_) return;
        const double sx = width / (box.x1 - box.x0), sy = height / (box.y1 - box.y0);
        if (!std::isfinite(sx) || !std::isfinite(sy)) return;
        const std::size_t cols = static_cast<std::size_t>(across_.cells);
        if (maxJ_ < minJ_) return;
        const std::size_t from = static_cast<std::size_t>(minJ_) * cols / 64;
        const std::size_t to = std::min(bits_.size(), (static_cast<std::size_t>(maxJ_) + 1) * cols / 64 + 1);
        for (std::size_t w = from; w < to; ++w)
            for (std::uint64_t word = bits_[w]; word; word &= word - 1) {
                const std::size_t at = w * 64 + static_cast<std::size_t>(__builtin_ctzll(word));
                const double cx = across_.Middle(static_cast<double>(at % cols));
                const double cy = up_.Middle(static_cast<double>(at / cols));
                const double px = (cx - box.x0) * sx - 0.5, py = (cy - box.y0) * sy - 0.5;
                if (!(px >= -1 && px < width && py >= -1 && py < height)) continue;
                const int i = static_cast<int>(std::floor(px)), j = static_cast<int>(std::floor(py));
                for (int r = std::max(j, 0); r <= j + 1 && r < height; ++r)
                    for (int c = std::max(i, 0); c <= i + 1 && c < width; ++c) f(c, r);
            }
    }

private:
    // One direction of the grid: cells of 2^exponent, the grid's first
    // cell the exponent's cell number `first` (first * 2^exponent onwards).
    struct Axis {
        int exponent = 0;
        double perCell = 0; // 2^-exponent
        std::int64_t first = 0;
        double firstD = 0;
        int cells = 0; // of the grid
        double cellsD = 0;
        int wanted = 0; // across the extent at least
        double Middle(double cell) const { return std::ldexp(static_cast<double>(first) + cell + 0.5, exponent); }
    };
    void to(int i, int j)
    {
        if (!hasLast_) {
            set(i, j);
            cover(i, j, i, j);
        } else if (i != lastI_ || j != lastJ_) {
            // Most steps of a closed orbit repeat a segment drawn before.
            const std::uint64_t key = static_cast<std::uint64_t>(lastI_) | static_cast<std::uint64_t>(lastJ_) << 16
                                      | static_cast<std::uint64_t>(i) << 32 | static_cast<std::uint64_t>(j) << 48;
            std::uint64_t& slot = drawn_[(key * 0x9E3779B97F4A7C15u) >> (64 - kDrawnBits)];
            if (slot != key + 1) {
                slot = key + 1;
                line(lastI_, lastJ_, i, j);
            }
        }
        lastI_ = i;
        lastJ_ = j;
        hasLast_ = true;
    }
    void set(int i, int j)
    {
        const std::size_t at = static_cast<std::size_t>(j) * static_cast<std::size_t>(across_.cells) + static_cast<std::size_t>(i);
        bits_[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    void line(int i0, int j0, int i1, int j1);
    // The covered cells lie within [minI_, maxI_] x [minJ_, maxJ_]: from
    // (i0, j0) to (i1, j1) too.
    void cover(int i0, int j0, int i1, int j1)
    {
        minI_ = std::min({minI_, i0, i1});
        maxI_ = std::max({maxI_, i0, i1});
        minJ_ = std::min({minJ_, j0, j1});
        maxJ_ = std::max({maxJ_, j0, j1});
    }
    void outside(double x, double y);
    // A grid that holds the extent [lo, hi] of both directions.
    void regrid(double xlo, double xhi, double ylo, double yhi);

    int horizontal_, vertical_;
    Axis across_, up_;
    std::vector<std::uint64_t> bits_;
    std::vector<std::uint64_t> spare_; // as large, all clear: the next grid's
    int minI_ = 0, maxI_ = -1, minJ_ = 0, maxJ_ = -1;
    bool started_ = false;
    bool broken_ = false; // values beyond any grid: not covered
    bool hasLast_ = false;
    int lastI_ = 0, lastJ_ = 0;
    // Segments between the same two cells cover the same cells: a closed
    // orbit walks the same few thousand again and again.
    static constexpr int kDrawnBits = 14;
    std::vector<std::uint64_t> drawn_;
};

} // namespace odesolve
