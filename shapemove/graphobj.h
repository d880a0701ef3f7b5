#pragma once
// The outline figures: a base that holds an anchor and a colour and knows how
// to show, hide and move a figure, and two figures that outline themselves on
// a drawing surface.

#include "platform/canvas.h"

#include <cstdint>

namespace shapemove {

using platform::TCanvas;
using platform::TColor;

class TGraphObj {
public:
    // The anchor and the colour, then the surface the figure draws on.
    TGraphObj(std::int32_t X, std::int32_t Y, TColor Color, TCanvas& Canvas);
    virtual ~TGraphObj() = default;

    // Outlines the figure in colour C; the base draws nothing.
    virtual void Draw(TColor C);

    void Show();                                   // Draw(Color)
    void Hide();                                   // Draw(clBtnFace)
    void MoveBy(std::int32_t DX, std::int32_t DY); // Hide, move, Show

    std::int32_t X;
    std::int32_t Y;
    TColor Color;

protected:
    TCanvas& Canvas;
};

// A square of side 2 * Size with its lower-left corner at the anchor.
class TRECT : public TGraphObj {
public:
    TRECT(std::int32_t X, std::int32_t Y, std::int32_t Size, TColor Color, TCanvas& Canvas);
    void Draw(TColor C) override;

    std::int32_t Size;
};

// A vertical line of length 2 * Len hanging down from the anchor.
class TLINE : public TGraphObj {
public:
    TLINE(std::int32_t X, std::int32_t Y, std::int32_t Len, TColor Color, TCanvas& Canvas);
    void Draw(TColor C) override;

    std::int32_t Len;
};

} // namespace shapemove
