// The many-line text box: what it paints after the keys that scroll it, and
// what an assistive tool reads of it.
#include "platform/textlinesview.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

namespace {

// Lines of different widths, Cyrillic among them; the text ends with a break,
// as a listing does, so the last line is empty.
QStringList SomeLines(int count)
{
    QStringList lines;
    // The product modulo 100000 scatters the numbers: 0, 7919, 15838, and at i = 13 it wraps from
    // 102947 to 2947. Every third line, from the first on, gets the longer word. With the empty
    // line added below, the list has count + 1 entries.
    for (int i = 0; i < count; ++i) lines << QString::number(i * 7919 % 100000) + (i % 3 ? " Ж" : " мужской");
    lines << QString();
    return lines;
}

// The lines from top painted as a text box paints them: 4 pixels in, one
// line spacing apart, on the base colour; selected, on the highlight down to
// the last line's bottom.
QImage Expected(const QWidget& viewport, const QStringList& lines, int top, bool selected = false)
{
    QImage image(viewport.size(), QImage::Format_RGB32);
    image.fill(viewport.palette().color(QPalette::Base));
    QPainter p(&image);
    // A painter on an image doesn't start with the widget's font, so it is set here, and the
    // metrics below are taken from the same font.
    p.setFont(viewport.font());
    const QFontMetrics fm(viewport.font());
    const QPalette& palette = viewport.palette();
    if (selected)
        p.fillRect(QRect(0, 0, image.width(), 4 + static_cast<int>(lines.size() - top) * fm.lineSpacing()),
                   palette.color(QPalette::Highlight));
    p.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // y is the top of a row, while drawText wants the baseline, hence the ascent. A row that only
    // partly fits at the bottom is still drawn.
    for (int row = top, y = 4; row < lines.size() && y < image.height(); ++row, y += fm.lineSpacing())
        p.drawText(QPoint(4, y + fm.ascent()), lines[row]);
    return image;
}

// Both images must have the same format and size to compare equal. A grab is scaled by the device
// pixel ratio while Expected uses the plain widget size, so the comparison needs a ratio of 1.
QImage Painted(QWidget& viewport) { return viewport.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(TextLinesView, PaintsTheLinesInViewAfterEachKeyThatScrolls)
{
    const QStringList lines = SomeLines(5000);
    platform::TextLinesView view(lines.join(QLatin1Char('\n')));
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();

    // Only whole lines between the 4-pixel margins at top and bottom count as a page: a viewport
    // 200 high with a line spacing of 15 gives 192 / 15 = 12.
    const int page = (view.viewport()->height() - 8) / view.fontMetrics().lineSpacing();
    // The furthest the view scrolls: the last page is full, so with 5001 lines and a page of 12
    // the top line is 4989.
    const int bottom = static_cast<int>(lines.size()) - page;
    // Each step starts from where the one before left the view, so the order of the rows matters.
    // Key_unknown stands for no key and checks the first painting.
    const struct {
        const char* what;
        Qt::Key key;
        int top;
    } steps[] = {
        {"shown", Qt::Key_unknown, 0},        {"Page Down", Qt::Key_PageDown, page},
        {"Down", Qt::Key_Down, page + 1},     {"Up", Qt::Key_Up, page},
        {"End", Qt::Key_End, bottom},         {"Down at the end", Qt::Key_Down, bottom},
        {"Page Up", Qt::Key_PageUp, bottom - page}, {"Home", Qt::Key_Home, 0},
        {"Up at the top", Qt::Key_Up, 0},
    };
    for (const auto& step : steps) {
        if (step.key != Qt::Key_unknown) QTest::keyClick(&view, step.key);
        EXPECT_EQ(Painted(*view.viewport()), Expected(*view.viewport(), lines, step.top)) << step.what;
    }
}

TEST(TextLinesView, SelectAllCopiesTheWholeTextAndAClickLetsGoOfIt)
{
    const QStringList lines = SomeLines(4); // fewer than the box holds: the highlight ends below them
    const QString text = lines.join(QLatin1Char('\n'));
    platform::TextLinesView view(text);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(&view)->textInterface();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text on the clipboard shows whether a copy took place; without it, a copy that did
    // nothing couldn't be told from one that did.
    clipboard->setText(QStringLiteral("before"));

    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "before") << "nothing selected, nothing copied";
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Painted(*view.viewport()), Expected(*view.viewport(), lines, 0, true));
    int start = -1, end = -1;
    ASSERT_EQ(read->selectionCount(), 1);
    read->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    // The end of a selection is the offset after its last character, so it equals the text's
    // length.
    EXPECT_EQ(end, text.size());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text);

    // The clipboard still holds the whole text from the copy above, so it is reset before checking
    // that nothing is copied once the click has cleared the selection.
    clipboard->setText(QStringLiteral("before"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(Painted(*view.viewport()), Expected(*view.viewport(), lines, 0));
    EXPECT_EQ(read->selectionCount(), 0);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "before");
}

TEST(TextLinesView, ALineWiderThanTheBoxIsReachedSideways)
{
    // The wide line comes second, so the scroll range has to follow the widest line and not the
    // first.
    const QString wide = QString(200, QChar(0x0416)) + QStringLiteral("end");
    platform::TextLinesView view(QStringLiteral("short\n") + wide);
    view.resize(200, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar* sideways = view.horizontalScrollBar();
    sideways->setValue(sideways->maximum());
    // The end of the wide line stands inside the box, at its right.
    const QFontMetrics fm = view.fontMetrics();
    const int end = 4 - sideways->value() + fm.horizontalAdvance(wide);
    EXPECT_GT(end, 0);
    EXPECT_LE(end, view.viewport()->width());
}

TEST(TextLinesView, ReadsAsTheWholeReadOnlyText)
{
    const QString text = SomeLines(3000).join(QLatin1Char('\n'));
    platform::TextLinesView view(text);
    view.setAccessibleName(QStringLiteral("listing"));
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_EQ(a->text(QAccessible::Name), "listing");
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->characterCount(), text.size());
    EXPECT_EQ(t->text(0, t->characterCount()), text);
    // An end of -1 means up to the end of the text.
    EXPECT_EQ(t->text(0, -1), text);
    // The start of the line after the first break past the middle, some 1500 lines down and so
    // well out of view until the tool scrolls to it.
    const int far = static_cast<int>(text.indexOf(QStringLiteral("\n"), text.size() / 2)) + 1;
    EXPECT_EQ(t->text(far, far + 5), text.mid(far, 5));
    // A tool that shows a far line brings it into view.
    t->scrollToSubstring(far, far + 1);
    const QRect where = t->characterRect(far);
    // characterRect answers in screen coordinates, so the viewport is mapped to them before the
    // two are compared.
    const QRect box(view.viewport()->mapToGlobal(QPoint(0, 0)), view.viewport()->size());
    EXPECT_TRUE(box.contains(where)) << where.y() << " not in " << box.y() << "+" << box.height();
    // The way back from a point to an offset must agree with the rectangle, also while the view is
    // scrolled.
    EXPECT_EQ(t->offsetAtPoint(where.center()), far);
}

} // namespace
