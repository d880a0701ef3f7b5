// The memo's selection by the pointer, when a drag has taken the button's
// release: the box never sees it, and must not go on as if the button were
// still down.
#include "platform/memo.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

namespace {

TEST(Memo, ScrollingByThePointerStopsOnceTheButtonIsUpThoughTheReleaseWentElsewhere)
{
    platform::TMemo memo;
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QString::number(i);
    memo.SetText(lines.join(QLatin1Char('\r')));
    memo.resize(185, 89);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    QWidget* view = memo.viewport();
    // Pressed on the first line and moved out below the view, where the
    // selection scrolls the view on by itself; the release goes elsewhere,
    // as a drag's does.
    QWidget elsewhere;
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 8));
    const QPoint below(10, view->height() + 30);
    QTest::mouseMove(view, below);
    QCursor::setPos(view->mapToGlobal(below)); // where the scrolling looks for the pointer
    for (int i = 0; i < 50 && memo.verticalScrollBar()->value() < 2; ++i) QTest::qWait(100);
    ASSERT_GE(memo.verticalScrollBar()->value(), 2) << "the view scrolls while the button is down";
    QTest::mouseRelease(&elsewhere, Qt::LeftButton);
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    QTest::qWait(150);
    const int shown = memo.verticalScrollBar()->value();
    const QString selected = memo.textCursor().selectedText();
    QTest::qWait(800);
    EXPECT_EQ(memo.verticalScrollBar()->value(), shown);
    EXPECT_EQ(memo.textCursor().selectedText(), selected);
    // A click afterwards is a click, not the end of a selection.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_FALSE(memo.textCursor().hasSelection());
}

} // namespace
