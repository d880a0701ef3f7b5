// The window of the program's own start. Its hidden tabs ("Table",
// "Equations") get their controls after its first frame: once they have
// them, it is the window that builds them at once, control for control,
// pixel for pixel, and whatever reaches them first builds them. Its first
// frame shows the chart laid out at the size the window appears at, however
// it was resized before.
#include "odesolve/window/form1.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace odesolve {

namespace {

// Qt's own parts of its widgets (scroll bars, headers, a tab bar's arrows),
// whose state when hidden follows the order things happened in.
bool QtsOwnPart(const QWidget& w)
{
    static const QStringList parts{QStringLiteral("QScrollBar"), QStringLiteral("QToolButton"),
                                   QStringLiteral("QHeaderView"), QStringLiteral("QTableCornerButton"),
                                   QStringLiteral("QComboBoxPrivateContainer"), QStringLiteral("QComboBoxListView"),
                                   QStringLiteral("QComboBoxPrivateScroller")};
    return w.objectName().startsWith(QLatin1String("qt_")) || parts.contains(QLatin1String(w.metaObject()->className()));
}

// What a user or a screen reader can tell of each control, a line each, in
// the order of the window's object tree.
QStringList Controls(const QWidget& root)
{
    QStringList seen;
    for (const QWidget* w : root.findChildren<const QWidget*>()) {
        if (QtsOwnPart(*w)) continue;
        QString text;
        if (const auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->text();
        else if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
        const QRect at = w->geometry();
        seen << QStringLiteral("%1 '%2' '%3' name '%4' description '%5' tip '%6' %7 %8 %9,%10 %11x%12")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text,
                         w->accessibleName(), w->accessibleDescription(), w->toolTip(),
                         w->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                         w->isVisibleTo(&root) ? QStringLiteral("shown") : QStringLiteral("hidden"))
                    .arg(at.x())
                    .arg(at.y())
                    .arg(at.width())
                    .arg(at.height());
    }
    return seen;
}

// The controls Tab walks through from Edit1 with tab `index` in front: all
// of them, and round again.
QStringList TabWalk(TForm1& form, int index)
{
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Views->setCurrentIndex(index);
    form.Edit1->setFocus();
    QStringList walk;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* now = QApplication::focusWidget();
        walk << QStringLiteral("%1 '%2' '%3'").arg(QString::fromLatin1(now->metaObject()->className()),
                                                     now->objectName(), now->accessibleName());
    }
    return walk;
}

// The same lines, or the first that differs.
::testing::AssertionResult SameLines(const QStringList& got, const QStringList& wanted)
{
    for (qsizetype i = 0; i < std::max(got.size(), wanted.size()); ++i) {
        const QString a = got.value(i, QStringLiteral("(none)")), b = wanted.value(i, QStringLiteral("(none)"));
        if (a != b)
            return ::testing::AssertionFailure() << "line " << i << ": " << a.toStdString() << "\n  instead of "
                                                 << b.toStdString();
    }
    return ::testing::AssertionSuccess();
}

class HiddenTabs : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static std::unique_ptr<TForm1> Shown(TabContents hiddenTabs)
    {
        auto form = std::make_unique<TForm1>(TForm1::kShowProgressAfterMs, hiddenTabs);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Each tab brought forward in turn, as painted; the plot's last.
    static std::vector<QImage> Painted(TForm1& form)
    {
        std::vector<QImage> pages;
        for (int index : {1, 2, 0}) {
            form.Views->setCurrentIndex(index);
            QApplication::processEvents();
            pages.push_back(form.Views->grab().toImage()); // (the focused box's caret blinks)
        }
        return pages;
    }

    static void ExpectSame(TForm1& later, TForm1& now)
    {
        const std::vector<QImage> laterPages = Painted(later), nowPages = Painted(now);
        for (std::size_t i = 0; i < nowPages.size(); ++i)
            EXPECT_EQ(laterPages[i], nowPages[i]) << "tab " << later.Views->tabText(later.Views->currentIndex()).toStdString()
                                                  << " painted differently (page " << i << ")";
        EXPECT_TRUE(SameLines(Controls(later), Controls(now)));
        for (int index = 0; index < now.Views->count(); ++index)
            EXPECT_TRUE(SameLines(TabWalk(later, index), TabWalk(now, index))) << "on tab " << index;
    }
};

TEST_F(HiddenTabs, AfterTheFirstFrameTheyAreTheTabsBuiltAtOnce)
{
    const auto later = Shown(TabContents::Later);
    // Built once the first frame is out, with no event but the event loop's.
    QTRY_VERIFY(later->Equations->Built() && later->Table->Built());
    const auto now = Shown(TabContents::Now);
    ExpectSame(*later, *now);
}

TEST_F(HiddenTabs, ATabChosenBeforeTheFirstFrameHasItsControls)
{
    // A click on the tab is the first thing the window sees.
    for (int index : {1, 2}) {
        auto later = std::make_unique<TForm1>(TForm1::kShowProgressAfterMs, TabContents::Later);
        later->Views->setCurrentIndex(index);
        later->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(later.get()));
        auto now = Shown(TabContents::Now);
        now->Views->setCurrentIndex(index);
        QApplication::processEvents();
        EXPECT_EQ(later->Views->grab().toImage(), now->Views->grab().toImage()) << "tab " << index;
        ExpectSame(*later, *now);
    }
}

TEST_F(HiddenTabs, APageShownBeforeItWasBuiltShowsItsControls)
{
    // Shown on their own, the pages build themselves as they come up.
    SolutionTable laterTable(nullptr, TabContents::Later), nowTable;
    EquationsPanel laterPanel(".", nullptr, TabContents::Later), nowPanel(".");
    for (auto [later, now] : {std::pair<QWidget*, QWidget*>{&laterTable, &nowTable}, {&laterPanel, &nowPanel}}) {
        for (QWidget* page : {later, now}) {
            page->resize(400, 300);
            page->show();
        }
        // Its parts shown and placed as show() returns: any event after it may paint.
        const auto parts = [](const QWidget* page) {
            QStringList placed;
            for (const QWidget* w : page->findChildren<const QWidget*>(Qt::FindDirectChildrenOnly))
                if (!QtsOwnPart(*w))
                    placed << QStringLiteral("%1 %2 %3,%4 %5x%6")
                                  .arg(w->objectName(), w->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                                  .arg(w->x())
                                  .arg(w->y())
                                  .arg(w->width())
                                  .arg(w->height());
            return placed;
        };
        EXPECT_TRUE(SameLines(parts(later), parts(now)));
        for (QWidget* page : {later, now}) ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        EXPECT_EQ(later->grab().toImage(), now->grab().toImage()) << now->objectName().toStdString();
        EXPECT_TRUE(SameLines(Controls(*later), Controls(*now)));
    }
}

TEST_F(HiddenTabs, ARunBeforeTheFirstFrameReadsTheEquationsTabAndFillsTheTable)
{
    TForm1 later(TForm1::kShowProgressAfterMs, TabContents::Later), now;
    for (TForm1* form : {&later, &now}) {
        form->Edit1->setText("0");
        form->Edit2->setText("1");
        form->Edit3->setText("10");
        form->Edit4->setText("2");
        form->Edit5->setText("3");
        form->Button1->click();
    }
    EXPECT_EQ(later.Memo1->Text(), now.Memo1->Text());
    EXPECT_FALSE(now.Memo1->Text().isEmpty());
    EXPECT_EQ(later.Table->AllText(), now.Table->AllText());
    EXPECT_TRUE(later.Table->CheckAccuracy->isEnabled());
    // NumEq typed before the tabs were built greys the rows above it all the same.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(later.Equations->FormulaLabel[i]->isEnabled(), now.Equations->FormulaLabel[i]->isEnabled()) << i;
}

// What the chart's first frame is painted with.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(SolutionChart& chart) : chart_(chart) { chart.viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !Seen) {
            Seen = true;
            ChartSize = chart_.chart()->size().toSize();
            ViewSize = chart_.viewport()->size();
            PlotArea = chart_.chart()->plotArea();
        }
        return false;
    }
    bool Seen = false;
    QSize ChartSize, ViewSize;
    QRectF PlotArea;

private:
    SolutionChart& chart_;
};

TEST(FirstFrame, ShowsTheChartLaidOutAtTheSizeTheWindowAppearsAt)
{
    TForm1 form(TForm1::kShowProgressAfterMs, TabContents::Later);
    FirstPaint first(*form.Chart);
    form.show();
    // As a window manager's frame takes its share before the window appears.
    form.resize(form.width() + 40, form.height() + 30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(first.Seen);
    EXPECT_EQ(first.ChartSize, first.ViewSize);
    EXPECT_FALSE(first.PlotArea.isEmpty());
    EXPECT_TRUE(QRectF(QPointF(0, 0), first.ViewSize).contains(first.PlotArea));
    // The same as a window resized to that size once it is shown.
    TForm1 sized;
    sized.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sized));
    sized.resize(form.size());
    QApplication::processEvents();
    EXPECT_EQ(first.PlotArea, sized.Chart->chart()->plotArea());
    EXPECT_EQ(form.Chart->grab().toImage(), sized.Chart->grab().toImage());
}

} // namespace

} // namespace odesolve
