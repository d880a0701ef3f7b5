// The shape mover under a dark system palette: the button captions are
// readable, and the black square and the red line keep their colours and
// stand out from the drawing surface by at least 3:1. Under the light default
// the surface is the palette's own window colour, as before.
#include "shapemove/form1.h"

#include "platform/testing/readability.h"
#include "platform/virtualkeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QTest>

#include <memory>

namespace shapemove {

namespace {

using platform::testing::Contrast;

struct Scheme {
    const char* name;
    bool dark; // the dark palette, else the light default
};

// By name: gtest would otherwise print the struct's bytes, padding included.
void PrintTo(const Scheme& scheme, std::ostream* out) { *out << scheme.name; }

class ShapemoveScheme : public ::testing::TestWithParam<Scheme> {
protected:
    void SetUp() override
    {
        if (GetParam().dark) QApplication::setPalette(platform::testing::DarkPalette());
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        QApplication::setPalette(QPalette());
    }
    QImage Seen() const { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<TForm1> form;
};

TEST_P(ShapemoveScheme, FiguresKeepTheirColoursAndStandOutFromTheSurface)
{
    const QColor window = form->palette().color(QPalette::Window);
    QTest::mouseClick(form->RECT, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_6, Qt::KeypadModifier); // square right by 5, line shown
    const QImage img = Seen();
    const QColor surface(img.pixel(300, 100));
    if (GetParam().dark)
        EXPECT_NE(surface.rgb(), window.rgb());
    else
        EXPECT_EQ(surface.rgb(), window.rgb());
    // The square's bottom edge, the line, and the surface just beside each.
    const QColor square(img.pixel(100, 419)), inside(img.pixel(100, 418));
    const QColor line(img.pixel(500, 300)), beside(img.pixel(501, 300));
    EXPECT_EQ(square.rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(line.rgb(), qRgb(255, 0, 0));
    EXPECT_EQ(inside.rgb(), surface.rgb());
    EXPECT_EQ(beside.rgb(), surface.rgb());
    EXPECT_GE(Contrast(square, inside), 3.0);
    EXPECT_GE(Contrast(line, beside), 3.0);
    // Where the square was: painted over in the surface colour, no trace left.
    EXPECT_EQ(QColor(img.pixel(20, 300)).rgb(), surface.rgb());
    platform::testing::ExpectAllTextsReadable(form.get());
}

// The colours the picture holds, each once.
QSet<QRgb> Colours(const QImage& img)
{
    QSet<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.insert(img.pixel(x, y));
    return out;
}

TEST(ShapemoveThemeChange, TheSurfaceFollowsASwitchOfPaletteWithoutPatchesAndFiguresStay)
{
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QRgb light = form.palette().color(QPalette::Window).rgb();
    QTest::mouseClick(form.RECT, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9, Qt::KeypadModifier);
    const QSet<QRgb> figures{qRgb(0, 0, 0), qRgb(255, 0, 0)};
    EXPECT_EQ(Colours(form.Picture()), figures + QSet<QRgb>{light});

    QApplication::setPalette(platform::testing::DarkPalette());
    QApplication::processEvents(); // the new palette reaches the widgets through posted events
    const QImage dark = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb face = dark.pixel(300, 100);
    EXPECT_NE(face, light);
    EXPECT_EQ(Colours(form.Picture()), figures + QSet<QRgb>{face});
    EXPECT_EQ(dark.pixel(25, 414), qRgb(0, 0, 0)); // the square's lower-left corner, moved by 9
    EXPECT_GE(Contrast(QColor(face), Qt::black), 3.0);
    EXPECT_GE(Contrast(QColor(face), Qt::red), 3.0);

    QApplication::setPalette(QPalette()); // back to the default
    QApplication::processEvents();
    EXPECT_EQ(Colours(form.Picture()), figures + QSet<QRgb>{light});
}

INSTANTIATE_TEST_SUITE_P(Palettes, ShapemoveScheme,
                         ::testing::Values(Scheme{"LightDefault", false}, Scheme{"Dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace shapemove
