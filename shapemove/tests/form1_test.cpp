// The shape mover's window with its real buttons and real key events.
#include "shapemove/form1.h"

#include "platform/testing/form_checks.h"
#include "platform/virtualkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QTest>

#include <memory>
#include <utility>

namespace shapemove {

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(0xFF, 0, 0);

// Gives each test a fresh, active window, and pixel checks that work on both the form's own
// picture and the rendered window.
class ShapemoveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        // Press sends keys to the focused widget, and there is none until the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Taken from the form's own palette, which matches the drawing surface under the light
        // default that these tests run with.
        face = platform::ToQColor(platform::clBtnFace, form->palette()).rgb();
    }

    // Keys go to the focused button rather than to the form, so they reach the key handler only by
    // way of key preview. The default modifier marks a digit as a keypad key.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::KeypadModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }

    // The square's outline with its lower-left corner at (x, y), side 220.
    bool SquareAt(const QImage& img, int x, int y) const
    {
        // The right and bottom ends are exclusive: for (20, 420) the border runs along columns 20
        // and 239 and rows 200 and 419. The last check, at (21, 418), shows that the inside is not
        // filled.
        return img.pixel(x, y - 220) == kBlack && img.pixel(x + 219, y - 220) == kBlack
               && img.pixel(x, y - 1) == kBlack && img.pixel(x + 219, y - 1) == kBlack
               && img.pixel(x + 100, y - 1) == kBlack && img.pixel(x + 1, y - 2) == face;
    }
    // The line down column x from row y, 160 long.
    bool LineAt(const QImage& img, int x, int y) const
    {
        // For (500, 250) the red rows are 250 to 409. Row 410 and column 501 must not be red,
        // which pins the length and the width of one pixel.
        return img.pixel(x, y) == kRed && img.pixel(x, y + 159) == kRed && img.pixel(x, y + 160) != kRed
               && img.pixel(x + 1, y + 50) != kRed;
    }
    // Compares each pixel with the surface colour, so even a stray dot fails.
    bool Blank(const QImage& img) const
    {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != face) return false;
        return true;
    }
    // What the user sees: the window as rendered, buttons included.
    QImage Seen() const { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<TForm1> form;
    QRgb face = 0;
};

TEST_F(ShapemoveWindow, StartsEmptyWithTheButtonsInPlaceAndNoKeyPreview)
{
    EXPECT_EQ(form->windowTitle(), "Objects - RECT and LINE");
    platform::testing::ExpectGeometries({{form->RECT, {552, 8, 121, 49}}, {form->LINE, {552, 64, 121, 49}}});
    EXPECT_EQ(form->RECT->text(), "ПРЯМОУГОЛЬНИК");
    EXPECT_EQ(form->LINE->text(), "ЛИНИЯ");
    platform::testing::ExpectCaptionsFit({form->RECT, form->LINE});
    platform::testing::ExpectTabOrder({form->RECT, form->LINE});
    EXPECT_EQ(QApplication::focusWidget(), form->RECT);
    EXPECT_FALSE(form->KeyPreview());
    EXPECT_EQ(form->SteeringMode(), 0);
    // The figures already have their positions, but nothing draws them before a click or a key.
    EXPECT_TRUE(Blank(form->Picture()));
    EXPECT_EQ(form->Square().X, 20);
    EXPECT_EQ(form->Square().Y, 420);
    EXPECT_EQ(form->Line().X, 500);
    EXPECT_EQ(form->Line().Y, 250);
}

TEST_F(ShapemoveWindow, BeforeAClickKeysGoToTheButtonAndNothingMoves)
{
    for (Qt::Key k : {Qt::Key_6, Qt::Key_8, Qt::Key_1}) Press(k);
    // The key handler would have drawn both figures.
    EXPECT_EQ(form->Square().X, 20);
    // With no mode chosen the handler would steer the line, so its position is the one that would
    // give a stray call away.
    EXPECT_EQ(form->Line().X, 500);
    EXPECT_TRUE(Blank(form->Picture()));
}

// A keypad key and the shift it should give the chosen figure.
struct Direction {
    Qt::Key key;
    int dx, dy;
};

// Digit key codes are consecutive, so the difference from Key_0 is the digit, and a failure reads
// "keypad 6".
void PrintTo(const Direction& d, std::ostream* os) { *os << "keypad " << (d.key - Qt::Key_0); }

class ShapemoveKeypad : public ShapemoveWindow, public ::testing::WithParamInterface<Direction> {};

TEST_P(ShapemoveKeypad, MovesTheSquareFivePixelsAndDrawsBothFigures)
{
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    EXPECT_TRUE(form->KeyPreview());
    EXPECT_TRUE(SquareAt(form->Picture(), 20, 420));
    // A click draws the chosen figure only.
    EXPECT_FALSE(LineAt(form->Picture(), 500, 250));

    const Direction& d = GetParam();
    Press(d.key); // once: exactly five pixels
    EXPECT_EQ(form->Square().X, 20 + d.dx);
    EXPECT_EQ(form->Square().Y, 420 + d.dy);
    const QImage img = Seen();
    EXPECT_TRUE(SquareAt(img, 20 + d.dx, 420 + d.dy));
    // The old outline is painted over where the new one does not run.
    if (d.dx != 0) {
        // Moving right takes the outline to columns 25 to 244, so old column 20 must be clear;
        // moving left takes it to 15 to 234, so old column 239 must be. Row 300 stays clear of the
        // top and bottom edges either way.
        EXPECT_EQ(img.pixel(d.dx > 0 ? 20 : 239, 300), face);
    }
    if (d.dy != 0) {
        // The same for rows: going down, the outline covers 205 to 424 and leaves old row 200;
        // going up, it covers 195 to 414 and leaves old row 419.
        EXPECT_EQ(img.pixel(120, d.dy > 0 ? 200 : 419), face);
    }
    EXPECT_TRUE(LineAt(img, 500, 250)); // never chosen, drawn by the key all the same
    EXPECT_EQ(form->Line().X, 500);
}

INSTANTIATE_TEST_SUITE_P(EightDirections, ShapemoveKeypad, ::testing::Values(
    Direction{Qt::Key_1, -5, +5}, Direction{Qt::Key_2, 0, +5}, Direction{Qt::Key_3, +5, +5},
    Direction{Qt::Key_4, -5, 0}, Direction{Qt::Key_6, +5, 0}, Direction{Qt::Key_7, -5, -5},
    Direction{Qt::Key_8, 0, -5}, Direction{Qt::Key_9, +5, -5}));

TEST_F(ShapemoveWindow, KeypadFiveAndKeysOutsideTheTableOnlyRedraw)
{
    // Digit 6 without the keypad modifier has code 54, not the keypad's 102, so it moves nothing.
    // The keypad's navigation keys have codes of their own as well.
    struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_5, Qt::KeypadModifier},    {Qt::Key_Home, Qt::KeypadModifier},
                {Qt::Key_Clear, Qt::KeypadModifier}, {Qt::Key_PageDown, Qt::KeypadModifier},
                {Qt::Key_6, Qt::NoModifier},         {Qt::Key_A, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        // Each key on a fresh window, where only the key handler draws the line.
        SetUp();
        // The click draws the square alone, so a line seen after the key press proves that the
        // handler ran.
        QTest::mouseClick(form->RECT, Qt::LeftButton);
        ASSERT_FALSE(LineAt(form->Picture(), 500, 250));
        Press(k.key, k.mods);
        EXPECT_EQ(form->Square().X, 20);
        EXPECT_EQ(form->Square().Y, 420);
        EXPECT_TRUE(SquareAt(form->Picture(), 20, 420));
        EXPECT_TRUE(LineAt(form->Picture(), 500, 250)) << "the key reached the handler";
    }
}

// Qt uses the arrows to move focus between the buttons. The undrawn line is the evidence that the
// handler was not called, since the handler draws it after any key.
TEST_F(ShapemoveWindow, ArrowsMoveTheFocusAndNeverReachTheHandler)
{
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    Press(Qt::Key_Right, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->LINE);
    Press(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->RECT);
    // Down steps to LINE and Left steps back, so the focus ends where it began.
    Press(Qt::Key_Down, Qt::NoModifier);
    Press(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->RECT);
    EXPECT_FALSE(LineAt(form->Picture(), 500, 250)); // nothing redrawn
}

TEST_F(ShapemoveWindow, SpaceRedrawsAndThenClicksTheFocusedButton)
{
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    // The handler sees the key before the button does. The button's click then sets mode 1 again,
    // so the mode does not change.
    Press(Qt::Key_Space, Qt::NoModifier); // on RECT: only the key handler draws the line
    EXPECT_TRUE(LineAt(form->Picture(), 500, 250));
    EXPECT_EQ(form->SteeringMode(), 1);
    Press(Qt::Key_Right, Qt::NoModifier); // focus to LINE
    // Here the handler runs while the mode is still 1, and only then does the click on LINE make
    // it 2. The next key therefore moves the line from 250 to 255 and leaves the square alone.
    Press(Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(form->SteeringMode(), 2);
    Press(Qt::Key_2);
    EXPECT_EQ(form->Line().Y, 255);
    EXPECT_EQ(form->Square().Y, 420);
}

TEST_F(ShapemoveWindow, SwitchingToTheLineLeavesTheSquareWhereItWas)
{
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    Press(Qt::Key_9);
    QTest::mouseClick(form->LINE, Qt::LeftButton);
    EXPECT_EQ(form->SteeringMode(), 2);
    Press(Qt::Key_4);
    Press(Qt::Key_4);
    // One step right and up from (20, 420) gives (25, 415); two steps left take the line from 500
    // to 490.
    EXPECT_EQ(form->Square().X, 25);
    EXPECT_EQ(form->Square().Y, 415);
    EXPECT_EQ(form->Line().X, 490);
    const QImage img = Seen();
    EXPECT_TRUE(SquareAt(img, 25, 415));
    EXPECT_TRUE(LineAt(img, 490, 250));
    // The line's old column is clear again; the square ends at column 244 and cannot cover it.
    EXPECT_EQ(img.pixel(500, 300), face);
}

TEST_F(ShapemoveWindow, AFigureWalkedOffTheWindowComesBackWhole)
{
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    // This copy keeps its pixels while the form goes on drawing into its own image.
    const QImage start = form->Picture();
    for (int i = 0; i < 200; ++i) Press(Qt::Key_4);
    // 200 steps of 5 put the anchor at -980 and the right edge at -761, so the whole square lies
    // outside the image. Positions are not held to the window, which is why the same number of
    // steps back restores it exactly.
    EXPECT_EQ(form->Square().X, 20 - 1000);
    EXPECT_FALSE(SquareAt(form->Picture(), 20, 420));
    for (int i = 0; i < 200; ++i) Press(Qt::Key_6);
    EXPECT_TRUE(SquareAt(form->Picture(), 20, 420));
    // The line was drawn by the first key; otherwise the picture is as at the start.
    QImage expected = start;
    // The line covers 2 * 80 = 160 rows, 250 to 409.
    for (int y = 250; y < 410; ++y) expected.setPixel(500, y, kRed);
    EXPECT_EQ(form->Picture(), expected);
}

// The drawing lives in the form's image, so showing the window again needs no redraw by the
// figures.
TEST_F(ShapemoveWindow, WhatWasDrawnSurvivesTheWindowBeingHiddenAndShown)
{
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    form->hide();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(SquareAt(Seen(), 20, 420));
}

TEST(VirtualKeys, FromXKeysymsAsRealKeysArrive)
{
    // Keypad digits run from 96, so 5 is 101, while the same key without Num Lock arrives as Begin
    // and gives 12. Letters give the code of their capital: 'a' becomes 65.
    struct {
        std::uint32_t keysym;
        std::uint16_t code;
    } table[] = {{0xFFB1, 97},  {0xFFB5, 101}, {0xFFB9, 105}, {0xFFB0, 96}, // keypad digits, Num Lock on
                 {0xFF95, 36},  {0xFF9C, 35},  {0xFF9A, 33},  {0xFF9B, 34}, // Home End PgUp PgDn
                 {0xFF9D, 12},  {0xFF9E, 45},  {0xFF97, 38},  {0xFF96, 37}, // Begin(5) Insert Up Left
                 {'6', 54},     {'0', 48},     {'a', 65},     {0x20, 32}};
    for (const auto& t : table) EXPECT_EQ(platform::VirtualKeyFromKeysym(t.keysym), t.code) << std::hex << t.keysym;
    // The flag tells keypad from main row for the same Qt key: 96 + 7 = 103 against 55, the
    // character '7'.
    EXPECT_EQ(platform::VirtualKeyFromQtKey(Qt::Key_7, true), 103);
    EXPECT_EQ(platform::VirtualKeyFromQtKey(Qt::Key_7, false), 55);
    EXPECT_EQ(platform::VirtualKeyFromQtKey(Qt::Key_Clear, true), 12);
}

} // namespace

namespace {

TEST_F(ShapemoveWindow, ReturnRedrawsAndThenClicksTheFocusedButton)
{
    for (auto [key, mods] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
                             std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}}) {
        // Both passes use one window, so this click puts the mode back to 1 after the first pass
        // left it at 2.
        QTest::mouseClick(form->RECT, Qt::LeftButton);
        Press(Qt::Key_Down, Qt::NoModifier); // focus to LINE
        ASSERT_EQ(form->SteeringMode(), 1);
        Press(key, mods);
        EXPECT_EQ(form->SteeringMode(), 2);
        EXPECT_EQ(QApplication::focusWidget(), form->LINE);
    }
    // The mode is 2 after the loop, so this key moves the line from 500 to 505 and not the square.
    Press(Qt::Key_6);
    EXPECT_EQ(form->Line().X, 505);
    EXPECT_EQ(form->Square().X, 20);
    EXPECT_TRUE(LineAt(Seen(), 505, 250));
}

} // namespace

} // namespace shapemove
