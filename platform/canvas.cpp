/*
 * Turns colour numbers into Qt colours and paints outlines straight into the pixels of a 32-bit
 * image. Colours are resolved through the palette the canvas holds at that moment, so a change of
 * palette also has to recolour face pixels already painted. FrameRect breaks an outline into
 * strips, and fill clips each strip to the image before writing it.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

QColor ToQColor(TColor color, const QPalette& palette)
{
    // Unsigned, so that the top-bit test and the shifts work on plain bits: 0x0000FF gives red
    // 255, green 0, blue 0.
    const auto bits = static_cast<std::uint32_t>(color);
    if (bits & 0x80000000u) {
        switch (bits & 0xFFu) {
        case 5: return palette.color(QPalette::Base);        // window
        case 8: return palette.color(QPalette::Text);        // window text
        case 18: return palette.color(QPalette::ButtonText); // button text
        case 15:                                             // button face
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

namespace {

double Luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ContrastRatio(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour is the dividend, so the order of the arguments does not matter. White
    // against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QPalette DrawingPalette(const QPalette& palette)
{
    const QColor face = ToQColor(clBtnFace, palette);
    constexpr double kVisible = 3.0;
    // Both outline colours must pass. A grey face of 128 has a luminance of about 0.216: 5.3:1
    // against black but only 1.01:1 against red, so the light face is used.
    if (ContrastRatio(face, ToQColor(clBlack, palette)) >= kVisible
        && ContrastRatio(face, ToQColor(clRed, palette)) >= kVisible)
        return palette;
    QPalette light = palette;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    return light;
}

TCanvas::TCanvas(QImage& image, const QPalette& palette) : image_(image), palette_(palette)
{
    // The pixel loops cast scan lines to QRgb, which needs 32 bits a pixel. image_ is a reference,
    // so the conversion replaces the owner's image.
    if (image_.format() != QImage::Format_RGB32) image_ = image_.convertToFormat(QImage::Format_RGB32);
}

void TCanvas::SetPalette(const QPalette& palette)
{
    // Resolved before palette_ is overwritten, while the old face can still be found.
    const QRgb was = ToQColor(clBtnFace, palette_).rgb();
    const QRgb now = ToQColor(clBtnFace, palette).rgb();
    palette_ = palette;
    if (was == now) return;
    for (int y = 0; y < image_.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::replace(row, row + image_.width(), was, now);
    }
}

void TCanvas::fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, QRgb rgb)
{
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, image_.width());
    bottom = std::min<std::int64_t>(bottom, image_.height());
    // A strip wholly outside the image ends up here with its edges crossed.
    if (left >= right || top >= bottom) return;
    for (std::int64_t y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)));
        std::fill(row + left, row + right, rgb);
    }
}

void TCanvas::FrameRect(const TRect& r)
{
    const QRgb rgb = ToQColor(Brush.Color, palette_).rgb();
    const std::int64_t w = r.Right - r.Left;
    const std::int64_t h = r.Bottom - r.Top;
    if (w < 0 || h < 0 || (w == 0 && h == 0)) return;
    if (w == 0) {
        fill(r.Left, r.Top, r.Left + 1, r.Bottom, rgb);
        return;
    }
    if (h == 0) {
        fill(r.Left, r.Top, r.Right, r.Top + 1, rgb);
        return;
    }
    fill(r.Left, r.Top, r.Right, r.Top + 1, rgb);           // top
    fill(r.Left, r.Bottom - 1, r.Right, r.Bottom, rgb);     // bottom
    fill(r.Left, r.Top, r.Left + 1, r.Bottom, rgb);         // left
    fill(r.Right - 1, r.Top, r.Right, r.Bottom, rgb);       // right
}

} // namespace platform
