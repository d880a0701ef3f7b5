/*
 * Draws figures on a small image without any window and compares the result pixel by pixel. The
 * fixture's canvas paints into the fixture's image, so a test draws through a figure and then
 * reads the image directly. Expected shapes are given as conditions on x and y, which catches
 * missing pixels and stray ones alike.
 */
#include "shapemove/graphobj.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <limits>

namespace shapemove {

namespace {

// A fixed window colour, which clBtnFace resolves to here, keeps the expected surface independent
// of the desktop's palette.
const QPalette kPalette = [] {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    return p;
}();
const QRgb kFace = qRgb(0xF0, 0xF0, 0xF0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(0xFF, 0, 0);

class Figures : public ::testing::Test {
protected:
    // The image is declared before the canvas built on it. A new QImage has undefined pixels, so
    // it is filled before any test compares them.
    Figures() : image(60, 50, QImage::Format_RGB32), canvas(image, kPalette) { image.fill(kFace); }

    // Every pixel: the colour of `on` where inFigure says so, else the background.
    template <class InFigure>
    void ExpectPixels(InFigure inFigure, QRgb on)
    {
        // The assertion leaves at the first mismatch and names its position, instead of reporting
        // up to 3000 pixels.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), inFigure(x, y) ? on : kFace) << x << "," << y;
    }
    void ExpectBackground()
    {
        // The condition is never true, so each pixel is compared with the surface colour.
        ExpectPixels([](int, int) { return false; }, kFace);
    }

    QImage image;
    TCanvas canvas;
};

TEST(Colours, DecodeAsLowByteRedAndSystemColoursFromThePalette)
{
    EXPECT_EQ(platform::ToQColor(0x0000FF, kPalette).rgb(), kRed);
    EXPECT_EQ(platform::ToQColor(0xFF0000, kPalette).rgb(), qRgb(0, 0, 0xFF));
    // The low byte 0x56 is red, 0x34 green and the high byte 0x12 blue.
    EXPECT_EQ(platform::ToQColor(0x123456, kPalette).rgb(), qRgb(0x56, 0x34, 0x12));
    EXPECT_EQ(platform::ToQColor(platform::clBtnFace, kPalette).rgb(), kFace);
}

TEST_F(Figures, TheSquareOutlinesColumnsXToXPlusTwoSizeMinusOneAbove)
{
    TRECT square(10, 40, 5, platform::clBlack, canvas);
    square.Show();
    // Columns 10..19, rows 30..39: the border only.
    ExpectPixels([](int x, int y) {
        const bool inBlock = x >= 10 && x <= 19 && y >= 30 && y <= 39;
        return inBlock && (x == 10 || x == 19 || y == 30 || y == 39);
    }, kBlack);
    EXPECT_EQ(canvas.Brush.Color, platform::clBlack);
    square.Hide();
    ExpectBackground();
    // Hiding leaves the brush in the surface colour, so the next figure cannot rely on the colour
    // it finds there.
    EXPECT_EQ(canvas.Brush.Color, platform::clBtnFace);
}

TEST_F(Figures, TheLineHangsDownColumnXFromY)
{
    TLINE line(30, 5, 8, platform::clRed, canvas);
    line.Show();
    // 2 * 8 = 16 rows from 5, so row 20 is the last and 21 is outside.
    ExpectPixels([](int x, int y) { return x == 30 && y >= 5 && y < 21; }, kRed);
    line.Hide();
    ExpectBackground();
}

TEST_F(Figures, MoveByRepaintsAtTheNewPlaceAndZeroRedrawsInPlace)
{
    TRECT square(10, 40, 5, platform::clBlack, canvas);
    square.Show();
    const QImage before = image;
    square.MoveBy(0, 0);
    // Hide erases the outline and Show puts it back at the same anchor, which leaves no difference
    // as no other figure was crossed.
    EXPECT_EQ(image, before);
    square.MoveBy(5, -5);
    EXPECT_EQ(square.X, 15);
    EXPECT_EQ(square.Y, 35);
    ExpectPixels([](int x, int y) {
        const bool inBlock = x >= 15 && x <= 24 && y >= 25 && y <= 34;
        return inBlock && (x == 15 || x == 24 || y == 25 || y == 34);
    }, kBlack);
}

TEST_F(Figures, HidingOneFigurePaintsOverWhereItCrossesTheOther)
{
    TRECT square(10, 40, 5, platform::clBlack, canvas); // rows 30..39
    TLINE line(15, 25, 10, platform::clRed, canvas);    // column 15, rows 25..44
    square.Show();
    line.Show();
    EXPECT_EQ(image.pixel(15, 30), kRed);
    line.Hide();
    // Erasing paints the surface colour over the line's whole column and does not bring back what
    // lay beneath, so the square must be shown again.
    EXPECT_EQ(image.pixel(15, 30), kFace); // the square's top border, painted over
    EXPECT_EQ(image.pixel(14, 30), kBlack);
    square.Show();
    EXPECT_EQ(image.pixel(15, 30), kBlack);
    line.Show();
    EXPECT_EQ(image.pixel(15, 30), kRed);
}

TEST_F(Figures, AZeroSizeSquarePaintsNothingAndAPlainFigureOnlyMoves)
{
    // The side is 2 * 0, so the frame is empty in both directions, unlike a line's, which has no
    // width but does have height.
    TRECT dot(10, 10, 0, platform::clBlack, canvas);
    dot.Show();
    ExpectBackground();
    // The base Draw does nothing, so only the anchor changes: 3 - 7 = -4 and 4 + 2 = 6.
    TGraphObj plain(3, 4, platform::clBlack, canvas);
    plain.Show();
    plain.MoveBy(-7, 2);
    plain.Hide();
    ExpectBackground();
    EXPECT_EQ(plain.X, -4);
    EXPECT_EQ(plain.Y, 6);
}

TEST_F(Figures, FarOutsideTheImageIsClippedAndNothingOverflows)
{
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // The right edge, X plus twice the largest 32-bit value, fits only in 64 bits.
    TRECT square(kMax - 3, kMax - 1, kMax, platform::clBlack, canvas);
    square.Show();
    square.MoveBy(10, 10);
    // kMax - 3 + 10 would pass the end of the range, so it stops at kMax.
    EXPECT_EQ(square.X, kMax);
    // The line ends before row -1,000,000 + 2 * 500,010 = 20, but column -1 keeps all of it
    // outside the image.
    TLINE line(-1, -1'000'000, 500'010, platform::clRed, canvas);
    line.Show();
    ExpectBackground();
    line.MoveBy(1, 0); // now column 0 reaches rows 0..19
    ExpectPixels([](int x, int y) { return x == 0 && y < 20; }, kRed);
}

} // namespace

} // namespace shapemove
