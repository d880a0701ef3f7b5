#pragma once
// A drawing surface over an image: a brush colour and FrameRect, in the
// platform's colour encoding and 32-bit coordinates. Drawing is clipped to
// the image; coordinates outside it are fine, however far.

#include <QColor>
#include <QImage>
#include <QPalette>

#include <cstdint>

namespace platform {

// Low byte red, then green, then blue; with the top bit set, the low byte
// names a system colour.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu); // system colour 15

// Resolves a colour; system colours come from the palette, clBtnFace being
// the window background.
QColor ToQColor(TColor color, const QPalette& palette);

// The palette to draw black and red outlines with: the given one, unless its
// button face is too dark for them (contrast under 3:1), as under a dark
// theme; then the classic light face (240, 240, 240) stands in, so that the
// figures keep their colours and stay visible.
QPalette DrawingPalette(const QPalette& palette);

// Right and bottom are exclusive. 64-bit, so that a figure's corners never
// overflow whatever its anchor.
struct TRect {
    std::int64_t Left, Top, Right, Bottom;
};

struct TBrush {
    TColor Color = clWhite;
};

class TCanvas {
public:
    // Draws into image, whose owner keeps it alive; palette resolves system colours.
    TCanvas(QImage& image, const QPalette& palette);

    TBrush Brush;

    // A one-pixel border in the brush colour along columns Left..Right-1 and
    // rows Top..Bottom-1. Without width it paints column Left, rows
    // Top..Bottom-1 (without height, row Top); with neither, nothing.
    void FrameRect(const TRect& r);

    // A new palette; where the image shows the old button face, it takes the
    // new one, so that a change of theme leaves no patches of the old.
    void SetPalette(const QPalette& palette);

private:
    void fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, QRgb rgb);

    QImage& image_;
    QPalette palette_;
};

} // namespace platform
