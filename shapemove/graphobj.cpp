/*
 * Figures draw and erase themselves by framing a rectangle on a canvas they share, erasing being
 * the same outline in the surface colour. Moving must therefore erase at the old anchor before
 * changing it.
 */
#include "shapemove/graphobj.h"

#include <limits>

namespace shapemove {

namespace {

// Coordinates stop at the ends of the 32-bit range rather than wrap.
std::int32_t Shifted(std::int32_t value, std::int32_t by)
{
    // Summed in 64 bits, so the maximum plus 5 is seen as too large and clamped.
    const std::int64_t sum = std::int64_t{value} + by;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

} // namespace

TGraphObj::TGraphObj(std::int32_t X, std::int32_t Y, TColor Color, TCanvas& Canvas)
    : X(X), Y(Y), Color(Color), Canvas(Canvas)
{
}

void TGraphObj::Draw(TColor) {}

void TGraphObj::Show() { Draw(Color); }

void TGraphObj::Hide() { Draw(platform::clBtnFace); }

void TGraphObj::MoveBy(std::int32_t DX, std::int32_t DY)
{
    Hide();
    X = Shifted(X, DX);
    Y = Shifted(Y, DY);
    Show();
}

TRECT::TRECT(std::int32_t X, std::int32_t Y, std::int32_t Size, TColor Color, TCanvas& Canvas)
    : TGraphObj(X, Y, Color, Canvas), Size(Size)
{
}

void TRECT::Draw(TColor C)
{
    // The brush is shared by all figures on the canvas, so each Draw sets it first.
    Canvas.Brush.Color = C;
    const std::int64_t side = 2 * std::int64_t{Size};
    Canvas.FrameRect({X, Y - side, X + side, Y});
}

TLINE::TLINE(std::int32_t X, std::int32_t Y, std::int32_t Len, TColor Color, TCanvas& Canvas)
    : TGraphObj(X, Y, Color, Canvas), Len(Len)
{
}

void TLINE::Draw(TColor C)
{
    Canvas.Brush.Color = C;
    // Left equals right, yet this frame still paints column X, from Y to Y + 2 * Len - 1.
    Canvas.FrameRect({X, Y, X, Y + 2 * std::int64_t{Len}});
}

} // namespace shapemove
