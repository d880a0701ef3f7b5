// The integrator's window with its real widgets and real error boxes.
#include "odesolve/window/form1.h"

#include "platform/floatconv.h"
#include "platform/shortestfloat.h"
#include "platform/testing/dialog_answerer.h"
#include "platform/testing/form_checks.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QtCharts/QCategoryAxis>
#include <QLocale>
#include <QPushButton>
#include <QProgressDialog>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <cfenv>
#include <functional>
#include <memory>
#include <tuple>

namespace odesolve {

using platform::DialogIcon;
using platform::testing::DialogAnswerer;
using platform::testing::ExpectCaptionsFit;
using platform::testing::ExpectGeometries;
using platform::testing::ExpectLabelsFit;
using platform::testing::ExpectTabOrder;

namespace {

// Drives a real TForm1 with simulated keys and clicks, then compares the memo, table, plot,
// accuracy estimate and message boxes with expected values. Type fills the five edits, Click runs
// the integration to its end and returns the boxes shown, and ExpectErrorBox judges them. Since
// Click does not return while a run lasts, tests that act during a run create a ProgressWatcher
// first, whose callback the run's own event processing calls. OdesolveLongRun adds a snapshot of a
// short run's results, against which a cancelled long run is compared. The default locale and the
// clipboard belong to the whole process, so tests set them before use and TearDown restores the
// locale.
class OdesolveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale is process-wide state, so it is set before the window exists and no
        // earlier test's choice can reach it.
        QLocale::setDefault(QLocale::c()); // whatever the machine's locale, "." here
        Reopen(TForm1::kShowProgressAfterMs);
    }
    // A new window, whose runs show their progress after showProgressAfterMs.
    void Reopen(int showProgressAfterMs)
    {
        // The new window is built before the assignment destroys the old one. Widget pointers
        // taken from the old form dangle afterwards, so fetch them again after Reopen.
        form = std::make_unique<TForm1>(showProgressAfterMs);
        form->show();
        // Mouse and focus simulation needs a window that is really on screen. A failed assertion
        // here leaves this function alone; the caller goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void Type(const QStringList& texts)
    {
        // The order is LowLimit, UpperLimit, NumIntervals, NumReturn, NumEq. So "0", "2", "8",
        // "4", "3" integrates three equations from 0 to 2 in 8 steps of 0.25 and returns 4 rows
        // after the starting one.
        QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        for (int i = 0; i < 5; ++i) {
            // With the old text selected, the first key replaces it. An empty string sends no key
            // and so leaves the old text in place.
            edits[i]->selectAll();
            QTest::keyClicks(edits[i], texts[i]);
        }
    }

    // Clicks Button1 and returns the boxes it showed, each answered with OK.
    QList<platform::testing::SeenDialog> Click()
    {
        // The answerer must exist before the click: a modal box opened by the run blocks
        // mouseClick until something answers it.
        DialogAnswerer answers({"OK", "OK"});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        return answers.seen();
    }

    void ExpectErrorBox(const QList<platform::testing::SeenDialog>& seen, const QString& text)
    {
        // A fatal check, because seen[0] below would be out of range if no box had appeared.
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].title, "odesolve");
        EXPECT_EQ(seen[0].icon, DialogIcon::Error);
        EXPECT_EQ(seen[0].text, text);
        EXPECT_EQ(seen[0].buttons, QStringList{"OK"});
    }

    // Owned by the fixture and replaced by Reopen. It is destroyed with the fixture, which happens
    // after TearDown has reset the locale.
    std::unique_ptr<TForm1> form;
};

TEST_F(OdesolveWindow, ControlsStandWhereTheTableSaysWithTheirTexts)
{
    EXPECT_EQ(form->windowTitle(), "Form1");
    ExpectGeometries({{form->Edit1, {64, 16, 121, 21}}, {form->Edit2, {64, 64, 121, 21}},
                      {form->Edit3, {64, 112, 121, 21}}, {form->Edit4, {72, 160, 121, 21}},
                      {form->Edit5, {328, 32, 121, 21}}, {form->Button1, {304, 120, 201, 41}},
                      {form->Memo1, {96, 224, 185, 89}}});

    // Labels are compared by position and text; whether their size holds the text is left to
    // ExpectLabelsFit, since that depends on the font.
    struct Caption {
        QLabel* label;
        QPoint at;
        const char* text;
    } labels[] = {{form->Label1, {64, 0}, "LowLimit"}, {form->Label2, {64, 48}, "UpperLimit"},
                  {form->Label3, {64, 96}, "NumIntervals"}, {form->Label4, {64, 144}, "NumReturn"},
                  {form->Label5, {328, 0}, "NumEq"}};
    for (const Caption& c : labels) {
        EXPECT_EQ(c.label->pos(), c.at);
        EXPECT_EQ(c.label->text(), c.text);
    }
    ExpectLabelsFit({form->Label1, form->Label2, form->Label3, form->Label4, form->Label5});
    EXPECT_EQ(form->Edit1->text(), "Edit1");
    EXPECT_EQ(form->Edit5->text(), "Edit5");
    EXPECT_EQ(form->Memo1->Text(), "Memo1");
    EXPECT_EQ(form->Button1->text(), "Button1");
    ExpectCaptionsFit({form->Button1});
    ExpectTabOrder({form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5, form->Button1, form->Memo1});
}

TEST_F(OdesolveWindow, TheInitialTextsGiveTheConversionErrorAndLeaveTheMemo)
{
    // Edit1 and Edit5 both start with texts that are no numbers, and the box names Edit1, so the
    // conversion stops at the first bad text instead of collecting them.
    ExpectErrorBox(Click(), "'Edit1' is not a valid floating point value.");
    EXPECT_EQ(form->Memo1->Text(), "Memo1");
}

TEST_F(OdesolveWindow, AGoodRunWritesOneValuePerRowEachOnItsOwnLine)
{
    Type({"0", "2", "8", "4", "3"});
    EXPECT_TRUE(Click().isEmpty());
    // These are the y2 values, column 2 of the solution, at 15 significant digits with trailing
    // zeros dropped. The last value, 0.11104129395830037, rounds to 0.111041293958300 and is
    // written as 0.1110412939583. Rows end in '\r', the last one too.
    const QString text = "0\r0.0733920357009785\r0.101492144678548\r0.110453019628221\r0.1110412939583\r";
    EXPECT_EQ(form->Memo1->Text(), text);
    // Shown as five lines (and the empty one after the last line end).
    const QTextDocument* doc = form->Memo1->document();
    ASSERT_EQ(doc->blockCount(), 6);
    EXPECT_EQ(doc->findBlockByNumber(1).text(), "0.0733920357009785");
}

// One row of the refusal table: the five texts in the order Type takes them, and the exact message
// expected.
struct Refusal {
    QStringList texts;
    QString box;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Refusal's namespace.
// Without it a failing case would be reported as raw bytes instead of its message.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.box.toStdString(); }

// WithParamInterface is used and not TestWithParam, because OdesolveWindow already derives from
// ::testing::Test and a second Test base would make the fixture ambiguous.
class OdesolveRefusals : public OdesolveWindow, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OdesolveRefusals, ShowTheBoxAndKeepTheMemoAndTheRows)
{
    // A successful run comes first so that there are results a refusal could damage; against an
    // empty window the comparisons below would prove little.
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    // A copy and not a reference, since the last check would otherwise compare the live matrix
    // with itself.
    const TSolutionMatrix rows = form->State().Solution;

    Type(GetParam().texts);
    ExpectErrorBox(Click(), GetParam().box);
    EXPECT_EQ(form->Memo1->Text(), memo);
    EXPECT_TRUE(form->State().Solution == rows);
}

// The texts are chosen so that the rule under test is the one that answers. With 100 intervals, 51
// rows pass the NumIntervals rule and meet the limit of 50. 5e9 and -3000000000 lie outside a
// 32-bit int and get the range message, while 1e19 also exceeds a 64-bit integer, about 9.22e18,
// and gets the floating point one. 1e400 is beyond the largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(Table, OdesolveRefusals, ::testing::Values(
    Refusal{{"0", "1", "4", "0", "3"}, "NumReturn must be at least 1."},
    Refusal{{"0", "1", "4", "-1", "3"}, "NumReturn must be at least 1."},
    Refusal{{"0", "1", "2", "3", "3"}, "NumReturn must not exceed NumIntervals."},
    Refusal{{"0", "1", "4", "2", "0"}, "NumEq must be at least 1."},
    Refusal{{"1", "1", "4", "2", "3"}, "LowLimit and UpperLimit must differ."},
    Refusal{{"0", "1", "4", "2", "11"}, "NumEq must not exceed 10."},
    Refusal{{"0", "1", "100", "51", "3"}, "NumReturn must not exceed 50."},
    Refusal{{"0", "1", "5e9", "2", "3"}, "'5e9' is out of range for NumIntervals."},
    Refusal{{"0", "1", "4", "-3000000000", "3"}, "'-3000000000' is out of range for NumReturn."},
    Refusal{{"0", "1", "4", "2", "1e19"}, "Invalid floating point operation."},
    Refusal{{"1e400", "1", "4", "2", "3"}, "Floating point overflow."},
    Refusal{{"0", "1", "4", "two", "3"}, "'two' is not a valid floating point value."}));

TEST_F(OdesolveWindow, AFaultInTheSolverShowsTheBoxAndKeepsEverything)
{
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    const TSolutionMatrix rows = form->State().Solution;
    // These texts pass the input checks: one interval, one returned row, three equations. The
    // overflow therefore comes from the integration itself, with a single step of 1e300, and must
    // still leave the earlier results alone.
    Type({"0", "1e300", "1", "1", "3"});
    ExpectErrorBox(Click(), "Floating point overflow.");
    EXPECT_EQ(form->Memo1->Text(), memo);
    EXPECT_TRUE(form->State().Solution == rows);
}

TEST_F(OdesolveWindow, TenPointNineStepsTenTimes)
{
    Type({"0", "1", "10.9", "10", "1"});
    EXPECT_TRUE(Click().isEmpty());
    // The fraction is cut off, not rounded: 10.9 becomes 10, which makes h 1/10.
    EXPECT_EQ(form->State().NumIntervals, 10);
    // Ten steps of 1/10 end at the upper limit, up to the round-off of adding h.
    EXPECT_NEAR(form->State().Solution[10][0], 1.0, 1e-15);
    // Doubles near 0.1 are about 1.4e-17 apart, so a tolerance of 1e-17 admits no neighbour and
    // asks for 0.1 exactly. The last row gets 1e-15 because ten additions of 0.1 give
    // 0.9999999999999999.
    EXPECT_NEAR(form->State().Solution[1][0], 0.1, 1e-17);
    Type({"0", "1", "10.9", "11", "1"});
    // Eleven rows would need eleven steps.
    ExpectErrorBox(Click(), "NumReturn must not exceed NumIntervals.");
}

TEST_F(OdesolveWindow, ReadsAndWritesTheLocalesDecimalSeparator)
{
    // The window is already open here, so passing shows that the locale is looked up when a run
    // reads and writes numbers, not once when the form is built.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Type({"0", "0,5", "2", "2", "3"});
    EXPECT_TRUE(Click().isEmpty());
    // Skipping empty parts drops the piece after the final '\r', which leaves NumReturn + 1 = 3
    // lines.
    const QStringList lines = form->Memo1->Text().split('\r', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "0");
    EXPECT_TRUE(lines[1].startsWith("0,")) << lines[1].toStdString();
    // Under the German locale the point is not a decimal separator, so a text that the C locale
    // takes must be refused and not read as some other number.
    Type({"0", "0.5", "2", "2", "3"});
    ExpectErrorBox(Click(), "'0.5' is not a valid floating point value.");
}

QList<QLineSeries*> Curves(const TForm1& form)
{
    // The chart holds curves and marks together. Both series classes derive from QXYSeries but not
    // from each other, so the cast to QLineSeries leaves the scatter series out.
    QList<QLineSeries*> out;
    for (QAbstractSeries* s : form.Chart->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s)) out << line;
    return out;
}

// The returned rows marked on the curves, in the curves' order.
QList<QScatterSeries*> Marks(const TForm1& form)
{
    QList<QScatterSeries*> out;
    for (QAbstractSeries* s : form.Chart->chart()->series())
        if (auto* marks = qobject_cast<QScatterSeries*>(s)) out << marks;
    return out;
}

// Enlarged, the memo grows down and across half the extra width and the tabs
// take the rest; the window cannot be made smaller than designed.
TEST_F(OdesolveWindow, TheMemoGrowsWithTheWindowWhichNeverShrinksBelowItsDesign)
{
    const QSize designed = form->size();
    EXPECT_EQ(form->minimumSize(), designed);
    // The memo gets all of the extra height and half of the extra width, in whole pixels. For 200
    // by 100 more, it grows from 185 to 285 wide and from 89 to 189 high; one extra pixel of width
    // halves to 0, so the second case keeps 185.
    struct Case {
        QSize size;
        QRect memo;
    } cases[] = {{designed + QSize(200, 100), {96, 224, 285, 189}},
                 {designed + QSize(1, 1), {96, 224, 185, 90}},
                 {designed, {96, 224, 185, 89}},
                 {QSize(100, 100), {96, 224, 185, 89}}};
    for (const Case& c : cases) {
        form->resize(c.size);
        // Lets pending layout and resize events run before the geometry is read.
        QTest::qWait(0);
        // A size under the minimum is clamped, so 100 by 100 must give the designed size;
        // expandedTo takes the larger value per dimension.
        EXPECT_EQ(form->size(), c.size.expandedTo(designed));
        EXPECT_EQ(form->Memo1->geometry(), c.memo);
        const QRect views = form->Views->geometry();
        EXPECT_GE(views.left(), form->Memo1->geometry().right() + 8);
        // QRect::right() is left + width - 1, so width - 9 leaves a margin of 8 pixels: the
        // window's last pixel is width - 1. The same holds for bottom().
        EXPECT_EQ(views.right(), form->width() - 9);
        EXPECT_EQ(views.bottom(), form->height() - 9);
    }
}

TEST_F(OdesolveWindow, ThePlotShowsTheLastSuccessfulRunAndKeepsIt)
{
    // This is the rectangle of the whole tab widget; the chart is inside its current page.
    const QRect chart = form->Views->geometry();
    EXPECT_EQ(form->Views->tabText(0), "Plot");
    EXPECT_TRUE(form->Views->currentWidget()->isAncestorOf(form->Chart));
    EXPECT_GE(chart.left(), form->Memo1->geometry().right());
    EXPECT_GE(chart.top(), form->Button1->geometry().bottom());
    EXPECT_TRUE(form->rect().contains(chart));
    EXPECT_TRUE(Curves(*form).isEmpty());

    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    auto curves = Curves(*form);
    ASSERT_EQ(curves.size(), 3);
    EXPECT_EQ(curves[0]->name(), "y1");
    EXPECT_EQ(curves[2]->name(), "y3");
    // Through every one of the 8 steps, the 5 returned rows marked.
    ASSERT_EQ(curves[1]->count(), 9);
    // Point 8 of the curve and the last returned row are the same state. With h = 0.25 the sum of
    // steps is exact in binary, so x is 2.0 without round-off. Index 1 among the curves is y2,
    // which is column 2 of a row.
    EXPECT_EQ(curves[1]->at(8), QPointF(2.0, form->State().Solution[4][2]));
    auto marks = Marks(*form);
    ASSERT_EQ(marks.size(), 3);
    ASSERT_EQ(marks[1]->count(), 5);
    EXPECT_EQ(marks[1]->at(4), QPointF(2.0, form->State().Solution[4][2]));
    EXPECT_EQ(marks[1]->color(), curves[1]->pen().color());
    EXPECT_TRUE(form->Chart->chart()->legend()->isVisible());

    Type({"0", "2", "8", "4", "0"});
    ExpectErrorBox(Click(), "NumEq must be at least 1.");
    // The list is taken anew, since the one from before the refusal could not show that series had
    // been added or removed.
    curves = Curves(*form);
    ASSERT_EQ(curves.size(), 3);
    EXPECT_EQ(curves[1]->count(), 9);
    EXPECT_EQ(Marks(*form)[1]->count(), 5);

    // UpperLimit may lie below LowLimit: this is a single step of -4 from 3 to -1, so the curve
    // has two points. NumEq 1 must also remove the curves of y2 and y3.
    Type({"3", "-1", "1", "1", "1"});
    ASSERT_TRUE(Click().isEmpty());
    curves = Curves(*form);
    ASSERT_EQ(curves.size(), 1);
    EXPECT_EQ(curves[0]->count(), 2);
}

// Watches for the progress dialog to appear during a run and acts on it once,
// from the run's own event processing right after the dialog shows.
class ProgressWatcher : public QObject {
public:
    explicit ProgressWatcher(std::function<void(QDialog*)> act) : act_(std::move(act))
    {
        // A filter on the application sees the events of widgets that do not exist yet, which is
        // needed because the dialog is created during the run.
        qApp->installEventFilter(this);
    }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }
    // Tells whether the dialog was shown at all; it does not tell whether the callback has
    // finished.
    bool seen() const { return seen_; }
    // The step text as it stood just before the callback ran. It stays empty if no dialog
    // appeared.
    QString label;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The dialog is recognised by its object name, and seen_ keeps a second Show event from
        // starting the callback again.
        if (!seen_ && event->type() == QEvent::Show && watched->objectName() == "RunProgress") {
            seen_ = true;
            // The cast is unchecked and rests on the name test above: whatever is called
            // "RunProgress" has to be a QDialog.
            auto* dialog = static_cast<QDialog*>(watched);
            // Queued, so that the callback runs from the event loop after the show has completed
            // and not inside the Show event. With this object as the context, a call still pending
            // when the watcher is destroyed is dropped.
            QMetaObject::invokeMethod(this, [this, dialog] {
                // Read before act_, which may cancel the run and take the dialog away.
                if (auto* l = dialog->findChild<QLabel*>("steps")) label = l->text();
                act_(dialog);
            }, Qt::QueuedConnection);
        }
        // Returning false passes the event on; true would swallow the events of the whole
        // application.
        return false;
    }

private:
    std::function<void(QDialog*)> act_;
    // Set when the Show event is caught, before the queued callback has run.
    bool seen_ = false;
};

// Gives its tests a window with a finished short run, a record of what that run left, and texts
// for a run long enough to be interrupted.
class OdesolveLongRun : public OdesolveWindow {
protected:
    void SetUp() override
    {
        // The window opened here is replaced at once by Prepare, but the locale set by the base is
        // still needed.
        OdesolveWindow::SetUp();
        Prepare();
    }
    // A new window after a short run, its boxes ready for a long one.
    void Prepare()
    {
        Reopen(0); // the dialog at the first check, however fast the machine
        Type({"0", "2", "8", "4", "3"});
        ASSERT_TRUE(Click().isEmpty());
        // The record is taken after the short run and before the long run's texts are typed;
        // ExpectNothingChanged compares with it.
        memo = form->Memo1->Text();
        rows = form->State().Solution;
        table = form->Table->AllText();
        // Prepare can run several times in one test, and points left from an earlier window would
        // make the comparison fail.
        plotted.clear();
        for (QLineSeries* curve : Curves(*form)) plotted << curve->points();
        // The limits, step count and row count all differ from the short run's, so a long run that
        // did reach its end would change memo, table and plot and be noticed.
        Type({"0", "1", "200000000", "50", "3"});
    }
    // Holds after any interrupted run, provided Prepare recorded the state before it. It reads
    // widgets and state directly, so it also works on a window that has been closed but not
    // destroyed.
    void ExpectNothingChanged()
    {
        EXPECT_EQ(form->Memo1->Text(), memo);
        EXPECT_EQ(form->Table->AllText(), table);
        EXPECT_TRUE(form->State().Solution == rows);
        // Three is the short run's NumEq, the last text in Prepare.
        EXPECT_EQ(Curves(*form).size(), 3);
        QList<QList<QPointF>> now;
        for (QLineSeries* curve : Curves(*form)) now << curve->points();
        EXPECT_EQ(now, plotted); // the plot as it was
        // Being interrupted is not a solver failure, so no error code may stay behind, and the
        // running flag must be clear or the next run could not be told from this one.
        EXPECT_EQ(form->State().SolveError, 0);
        EXPECT_FALSE(form->Running());
    }
    QString memo;
    TSolutionMatrix rows;
    QString table;
    QList<QList<QPointF>> plotted;
};

TEST_F(OdesolveLongRun, ShowsProgressTakesNoSecondRunAndCancelKeepsEverything)
{
    int clicksDuringRun = 0;
    // The callback runs while Click below is still on the stack, so the locals it captures by
    // reference are alive.
    ProgressWatcher watcher([&](QDialog* dialog) {
        EXPECT_TRUE(form->Running());
        // If this click got through, a second run would start inside the first and work on the
        // same state.
        QTest::mouseClick(form->Button1, Qt::LeftButton); // the window takes no input now
        ++clicksDuringRun;
        // In the middle of the window, allowing for the rounding of odd sizes.
        EXPECT_LE((dialog->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 2);
        EXPECT_EQ(dialog->windowTitle(), "odesolve");
        auto* cancel = dialog->findChild<QPushButton*>("cancel");
        // A fatal assertion in a lambda leaves the lambda alone. Without a cancel button the run
        // would go on to its end and the later checks would fail as well.
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    const auto boxes = Click();
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(clicksDuringRun, 1);
    EXPECT_TRUE(watcher.label.startsWith("Steps done: ")) << watcher.label.toStdString();
    // The C locale does not group digits, so the total appears as typed.
    EXPECT_TRUE(watcher.label.endsWith(" of 200000000")) << watcher.label.toStdString();
    EXPECT_TRUE(boxes.isEmpty()); // cancelled on purpose: no box
    ExpectNothingChanged();
}

TEST_F(OdesolveLongRun, ClosingTheWindowStopsTheRunAndThenCloses)
{
    // Closing during a run has two parts: the run is stopped first, and the window is hidden once
    // it has ended. Both must have happened by the time Click returns.
    ProgressWatcher watcher([&](QDialog*) { form->close(); });
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    EXPECT_FALSE(form->isVisible());
    ExpectNothingChanged();

    // Shown again, the window stays open after a run: the close was that run's.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The short run again, so the memo must come out equal to the recorded one. A close request
    // left over from the interrupted run would hide the window here.
    Type({"0", "2", "8", "4", "3"});
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Memo1->Text(), memo);
}

// However the window is closed during a run, the run stops, changes nothing,
// and the window closes. The window system closes the active window (Alt+F4)
// or the one whose close box was clicked; a session's end closes them all.
TEST_F(OdesolveLongRun, ClosingTheWindowByAnyMeansStopsTheRunAndCloses)
{
    // The name goes into the failure trace; the function does the closing on the form it is
    // handed.
    struct Case {
        const char* how;
        std::function<void(TForm1&)> close;
    };
    const Case cases[] = {
        {"the program's close", [](TForm1& f) { f.close(); }},
        {"the window system's close of the window", [](TForm1& f) { f.windowHandle()->close(); }},
        {"Alt+F4 after the window was activated",
         [](TForm1& f) {
             f.activateWindow();
             QTest::qWait(100); // as a person would take before the key
             ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
             QGuiApplication::focusWindow()->close();
         }},
        {"the session's end", [](TForm1&) { QApplication::closeAllWindows(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The first case uses the window from SetUp. Each later one needs a new window, since the
        // case before closed its own. Comparing addresses works because c is a reference into the
        // array.
        if (&c != &cases[0]) Prepare();
        ProgressWatcher watcher([&](QDialog*) {
            // The close arrives as an event of its own, 20 ms after the callback has returned, so
            // it meets a run in full progress. Using the form as context drops the timer if the
            // form is destroyed first.
            QTimer::singleShot(20, form.get(), [&] { c.close(*form); });
        });
        EXPECT_TRUE(Click().isEmpty());
        EXPECT_TRUE(watcher.seen());
        EXPECT_FALSE(form->isVisible());
        ExpectNothingChanged();
    }
}

// Escape on the window itself, activated during the run, cancels as it does
// on the progress dialog, and the window stays.
TEST_F(OdesolveLongRun, EscapeOnTheActivatedWindowCancels)
{
    ProgressWatcher watcher([&](QDialog*) {
        form->activateWindow();
        QTest::qWait(100);
        // The key goes to whichever window holds the focus, as a keyboard's would, so the outcome
        // does not depend on whether the form or the dialog has it at that moment.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    });
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    EXPECT_TRUE(form->isVisible());
    ExpectNothingChanged();
}

TEST_F(OdesolveLongRun, EscapeCancelsEvenAfterAClickOnTheWindow)
{
    // Starts as false, so a callback that did not run fails the test.
    bool dialogHadTheFocusBack = false;
    ProgressWatcher watcher([&](QDialog* dialog) {
        form->activateWindow();
        QTest::mouseClick(form->Memo1, Qt::LeftButton);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // qWaitFor processes events while it polls, which lets the window system's activation
        // arrive; it gives up after its default timeout and returns false.
        dialogHadTheFocusBack = QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; });
        // Where the keyboard's keys go: the window that has the focus.
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    });
    const auto boxes = Click();
    EXPECT_TRUE(watcher.seen());
    EXPECT_TRUE(dialogHadTheFocusBack);
    EXPECT_TRUE(boxes.isEmpty());
    ExpectNothingChanged();
    EXPECT_TRUE(form->Button1->isEnabled());
}

TEST_F(OdesolveLongRun, ReturnOnTheProgressDialogDoesNotCancel)
{
    // Starts as true, so the check below fails if the callback did not get as far as reading the
    // dialog's answer.
    bool cancelledByReturn = true;
    ProgressWatcher watcher([&](QDialog* dialog) {
        auto* progress = static_cast<QProgressDialog*>(dialog);
        auto* cancel = dialog->findChild<QPushButton*>("cancel");
        // The hardest case: a QPushButton in a dialog normally answers Return when it has the
        // focus. The key is sent to the dialog and to the button, as Return and as the keypad's
        // Enter.
        cancel->setFocus();
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::keyClick(cancel, Qt::Key_Return);
        QTest::keyClick(cancel, Qt::Key_Enter);
        cancelledByReturn = progress->wasCanceled();
        // Ends the run by the permitted way; otherwise all 200 million steps would be done and the
        // results would change.
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    EXPECT_FALSE(cancelledByReturn);
    ExpectNothingChanged();
}

// After the first second the text adds the time left; the count stays first.
TEST_F(OdesolveLongRun, TheProgressTextShowsTheTimeLeftOnceItCanBeEstimated)
{
    QString later;
    QTimer poll; // between the run's steps, as the run lets the event loop go on
    ProgressWatcher watcher([&](QDialog* dialog) {
        // The dialog is the context, so the connection ends with it and the slot cannot touch a
        // destroyed dialog.
        QObject::connect(&poll, &QTimer::timeout, dialog, [&later, &poll, dialog] {
            const QString text = dialog->findChild<QLabel*>("steps")->text();
            if (!text.contains("\nTime left: about ")) return;
            later = text;
            // Stopped before the click, so that the slot does not run again while the cancellation
            // is being handled.
            poll.stop();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        poll.start(10);
    });
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    // The watcher read its label right after the dialog appeared, too early for an estimate.
    EXPECT_FALSE(watcher.label.contains("Time left")) << watcher.label.toStdString();
    const QStringList lines = later.split('\n');
    // If the time left did not appear, later is still empty and splits into one part, so this
    // stops the test before lines[1] is read.
    ASSERT_EQ(lines.size(), 2) << later.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Steps done: ") && lines[0].endsWith(" of 200000000")) << later.toStdString();
    EXPECT_TRUE(QRegularExpression("^Time left: about \\d+ (s|min|h)$").match(lines[1]).hasMatch())
        << later.toStdString();
    ExpectNothingChanged();
}

// The counts in the progress text are grouped as the locale groups digits.
TEST_F(OdesolveWindow, TheProgressTextGroupsDigitsAsTheLocaleDoes)
{
    struct Case {
        QLocale locale;
        QString ending;
    };
    const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), " of 200,000,000"},
                          {QLocale(QLocale::German, QLocale::Germany), " of 200.000.000"},
                          {QLocale::c(), " of 200000000"}};
    for (const Case& c : cases) {
        // The locale must be in place before the window is opened and the texts are typed. They
        // are plain digits, so they read the same in all three locales.
        QLocale::setDefault(c.locale);
        Reopen(0);
        Type({"0", "1", "200000000", "50", "3"});
        ProgressWatcher watcher([](QDialog* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
        EXPECT_TRUE(Click().isEmpty());
        EXPECT_TRUE(watcher.seen());
        EXPECT_TRUE(watcher.label.startsWith("Steps done: ")) << watcher.label.toStdString();
        EXPECT_TRUE(watcher.label.endsWith(c.ending)) << watcher.label.toStdString();
    }
}

// However much a step costs, the event loop keeps running: a 5 ms probe
// timer ticks all through a run of slow formulas (a step-count check would
// let it tick once in many seconds). How far apart the ticks are depends on
// the machine's load, so no bound on the gap is asserted.
TEST_F(OdesolveWindow, TheWindowAnswersDuringARunOfSlowFormulas)
{
    Reopen(0);
    Type({"0", "1", "100000000", "50", "2"});
    QString slow = "y2";
    // The first right-hand side becomes y2 plus 300 sine terms, with y1 multiplied by 0 up to 299,
    // which makes a single step costly.
    for (int i = 0; i < 300; ++i) slow += " + sin(x + y1 * " + QString::number(i) + ")";
    form->Views->setCurrentWidget(form->Equations);
    // Formula counts from 0 while the components count from 1: Formula[0] is the right-hand side
    // for y1, Formula[1] the one for y2.
    form->Equations->Formula[0]->setText(slow);
    form->Equations->Formula[1]->setText("-y1");
    int ticks = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
    ProgressWatcher watcher([&](QDialog* dialog) {
        // The probe starts with the dialog, so its ticks come from the event processing inside the
        // run and not from before it.
        probe.start(5);
        QTimer::singleShot(600, dialog, [dialog] {
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        });
    });
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    // At 5 ms apart, 600 ms has room for about 120 ticks. Asking for 5 leaves a wide margin for a
    // busy machine and still fails if the loop is blocked for most of the run.
    EXPECT_GE(ticks, 5);
}

TEST_F(OdesolveLongRun, TheProgressDialogsCloseBoxCancels)
{
    // Closing the dialog is a cancel and not a close of the form, so here, unlike after
    // form->close(), the window must stay visible.
    ProgressWatcher watcher([](QDialog* dialog) { dialog->close(); });
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    EXPECT_TRUE(form->isVisible());
    ExpectNothingChanged();
}

TEST_F(OdesolveWindow, ARunLongerThanTheDelayShowsProgressThenItsResults)
{
    Reopen(0);
    Type({"0", "10", "200000", "50", "3"});
    // The callback does nothing, so the run reaches its end with the dialog showing.
    ProgressWatcher watcher([](QDialog*) {});
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(watcher.seen());
    // One '\r' per row: the 50 returned rows and the starting one.
    EXPECT_EQ(form->Memo1->Text().count('\r'), 51);
    // topLevelWidgets also lists hidden widgets, so a dialog object that still exists is accepted
    // as long as it is not visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "RunProgress" && w->isVisible());
}

TEST_F(OdesolveWindow, ARunShorterThanTheDelayShowsNoProgress)
{
    // One day, 86,400,000 ms, which fits an int. The same 200000 steps as in the test before
    // cannot reach it.
    Reopen(24 * 3600 * 1000);
    Type({"0", "10", "200000", "50", "3"});
    ProgressWatcher watcher([](QDialog*) {});
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_FALSE(watcher.seen());
    EXPECT_EQ(form->Memo1->Text().count('\r'), 51);
    EXPECT_TRUE(form->Button1->isEnabled());
    // A dialog that appeared would have taken the focus, so this also catches one that came and
    // went.
    EXPECT_EQ(QApplication::focusWidget(), form->Button1); // where the click left it
}

} // namespace

namespace {

TEST_F(OdesolveWindow, ReturnOnTheFocusedButtonRunsAsAClickDoes)
{
    Type({"0", "2", "8", "4", "3"});
    form->Edit5->setFocus();
    QTest::keyClick(form->Edit5, Qt::Key_Return); // in a box: nothing runs
    EXPECT_EQ(form->Memo1->Text(), "Memo1");
    form->Button1->setFocus();
    // No box is expected, so no answers are supplied. Click() cannot be used here because it
    // presses the mouse button and not the key.
    DialogAnswerer none({});
    QTest::keyClick(form->Button1, Qt::Key_Return);
    EXPECT_TRUE(none.seen().isEmpty());
    EXPECT_TRUE(form->Memo1->Text().startsWith("0\r0.0733920357009785\r"));
}

TEST_F(OdesolveWindow, APastedLineBreakIsRefusedInEveryBox)
{
    Type({"0", "2", "8", "4", "3"});
    QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
    // A break in the middle, one at the end as CR LF, a tab in front and a lone CR: the paste is
    // refused as a whole, not trimmed to the digits around it.
    for (const QString paste : {"1\n2", "1\r\n", "\t1", "1\r"}) {
        for (QLineEdit* box : edits) {
            const QString before = box->text();
            box->setFocus();
            // The caret goes to the end with nothing selected, so any part of the paste that was
            // accepted would lengthen the text and show in the comparison.
            box->end(false);
            QApplication::clipboard()->setText(paste);
            box->paste();
            EXPECT_EQ(box->text(), before) << box->objectName().toStdString();
        }
    }
    // The refused pastes left the five texts as typed, so the run gives the usual result.
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(form->Memo1->Text().startsWith("0\r0.0733920357009785\r"));
}

} // namespace

namespace {

// The table as the user reads it: header texts and every cell.
QStringList Header(const QTableView* grid)
{
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// The model's display text holds the whole value. What is painted can have fewer digits and comes
// from ShownText.
QString Cell(const QTableView* grid, int r, int c) { return grid->model()->index(r, c).data().toString(); }

// y2 with the fewest digits that read back to it (the memo shows 15:
// "0.0733920357009785", "0.101492144678548", "0.110453019628221", "0.1110412939583").
const QStringList kY2 = {"0", "0.07339203570097852", "0.10149214467854761", "0.11045301962822116",
                         "0.11104129395830037"};

TEST_F(OdesolveWindow, TheTableShowsEveryComponentOfEveryRowAndKeepsItOnARefusal)
{
    EXPECT_EQ(form->Views->tabText(1), "Table");
    QTableView* grid = form->Table->Grid;
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(form->Table->CheckAccuracy->isEnabled());

    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_EQ(Header(grid), (QStringList{"x", "y1", "y2", "y3"}));
    ASSERT_EQ(grid->model()->rowCount(), 5);
    const QStringList xs = {"0", "0.5", "1", "1.5", "2"};
    const TSolutionMatrix& rows = form->State().Solution;
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(Cell(grid, r, 0), xs[r]);
        EXPECT_EQ(Cell(grid, r, 2), kY2[r]);
        // y1 and y3 have no expected texts here; instead their cells must read back to exactly the
        // stored double, which shows that no digit is missing.
        for (int c : {1, 3}) {
            EXPECT_EQ(platform::StrToFloat(Cell(grid, r, c).toStdString()), rows[r][c]); // every digit it needs
            EXPECT_LE(Cell(grid, r, c).size(), 20);
        }
    }
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);

    // Screen readers see a table named so, and every cell's text.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Table);
    EXPECT_EQ(a->text(QAccessible::Name), "Solution table");
    QAccessibleTableInterface* table = a->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->columnCount(), 4);
    // Rows and columns are those of the data, without the headers: cell (3, 2) is y2 of the fourth
    // row.
    EXPECT_EQ(table->cellAt(3, 2)->text(QAccessible::Name), kY2[3]);
    EXPECT_EQ(table->cellAt(4, 0)->text(QAccessible::Name), "2");

    const QString copied = form->Table->AllText();
    Type({"0", "2", "8", "0", "3"});
    ExpectErrorBox(Click(), "NumReturn must be at least 1.");
    EXPECT_EQ(form->Table->AllText(), copied);
    EXPECT_EQ(grid->model()->rowCount(), 5);
}

// The grid has the tab's whole width and the accuracy part below only the
// height it needs. At the default size x, y1, y2 and y3 are all in view, each
// cell rounded to the digits its column has room for, its tooltip the whole
// value; enlarged, the window shows every digit and no tooltip.
TEST_F(OdesolveWindow, TheTableShowsItsColumnsWholeAndTheAccuracyPartTakesOnlyItsHeight)
{
    // The step is 11.25 / 1000 = 0.01125, which has no exact binary form, so many x values need
    // more digits than a column holds.
    Type({"-1.25", "10", "1000", "50", "3"});
    ASSERT_TRUE(Click().isEmpty());
    QTest::mouseClick(form->Views->tabBar(), Qt::LeftButton, {},
                      form->Views->tabBar()->tabRect(form->Views->indexOf(form->Table)).center());
    ASSERT_EQ(form->Views->currentWidget(), form->Table);
    QTableView* grid = form->Table->Grid;
    QTest::qWait(0);
    EXPECT_GE(grid->width(), form->Table->width() - 4);
    // A lambda, because it is asked again after the estimate has appeared and the layout has
    // changed.
    const auto roomBelow = [&] { return form->Table->height() - grid->geometry().bottom(); };
    EXPECT_LE(roomBelow(), form->Table->CheckAccuracy->height() + 12);

    const int last = grid->model()->columnCount() - 1;
    ASSERT_EQ(last, 3);
    // The right edge of the last column in viewport coordinates: no part of y3 may be cut off.
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    // Sends the view the event that a resting mouse would cause and returns the tip's text, or an
    // empty string if no tip came up. The cell is scrolled into view first, because visualRect is
    // useful only for a position inside the viewport.
    const auto tooltipOf = [&](int r, int c) {
        // hideText() lets a tip linger; the tip from before goes at once.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("qtooltip_label")) w->hide();
        grid->scrollTo(grid->model()->index(r, c));
        const QPoint at = grid->visualRect(grid->model()->index(r, c)).center();
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // One cell as a delegate paints it at the grid's cell size, font and style.
    QStyledItemDelegate plain;
    QStandardItemModel plainModel(1, 1);
    const auto plainIndexOf = [&](const QString& text) {
        auto* item = new QStandardItem(text);
        // The images are compared pixel by pixel, so the reference must be aligned as the grid
        // aligns its cells.
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        plainModel.setItem(0, 0, item);
        return plainModel.index(0, 0);
    };
    const auto paintCell = [&](QAbstractItemDelegate* delegate, const QModelIndex& index, int column) {
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.widget = grid;
        option.font = grid->font();
        // One pixel is taken off the column's width for the grid line, as in the width check on
        // the shown text below.
        option.rect = QRect(0, 0, grid->columnWidth(column) - 1, grid->rowHeight(0));
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        // A fixed background makes pixels that neither delegate paints compare equal.
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate->paint(&painter, option, index);
        return image;
    };
    int rounded = 0;
    for (int c = 0; c <= last; ++c)
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString shown = form->Table->ShownText(r, c), whole = Cell(grid, r, c);
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(shown), grid->columnWidth(c) - 1) << r << " " << c;
            const double value = platform::StrToFloat(whole.toStdString());
            // Rounding to seven significant digits errs by at most 5e-7 of the value: 1.2345678
            // shown as 1.234568 is off by about 1.6e-7 of it. For a value of 0 the bound is 0, so
            // it must be shown exactly.
            EXPECT_LE(std::abs(platform::StrToFloat(shown.toStdString()) - value), 5e-7 * std::abs(value))
                << shown.toStdString() << " for " << whole.toStdString();
            if (shown != whole) {
                ++rounded;
                // The tooltip and the painting are compared for the first three rounded cells,
                // while the width and precision checks above cover the whole table.
                if (rounded <= 3) {
                    EXPECT_EQ(tooltipOf(r, c), whole);
                    // What the grid paints is that text, not the whole value cut short.
                    const QImage painted = paintCell(grid->itemDelegate(), grid->model()->index(r, c), c);
                    EXPECT_EQ(painted, paintCell(&plain, plainIndexOf(shown), c));
                    EXPECT_NE(painted, paintCell(&plain, grid->model()->index(r, c), c));
                }
            }
        }
    // Without a rounded cell the tooltip and painting checks would have been skipped unnoticed.
    EXPECT_GT(rounded, 0);

    form->resize(form->size() + QSize(400, 0));
    QTest::qWait(0);
    for (int c = 0; c <= last; ++c)
        for (int r = 0; r < grid->model()->rowCount(); ++r) EXPECT_EQ(form->Table->ShownText(r, c), Cell(grid, r, c));
    EXPECT_EQ(tooltipOf(1, 1), QString());

    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    ASSERT_FALSE(form->Table->Estimate->text().isEmpty());
    QTest::qWait(0);
    QLabel* estimate = form->Table->Estimate;
    // heightForWidth gives the height the text needs when wrapped at the label's present width.
    EXPECT_GE(estimate->height(), estimate->heightForWidth(estimate->width())); // every line shows
    EXPECT_LE(roomBelow(), estimate->heightForWidth(estimate->width()) + 12);
}

// Until a run succeeds there is nothing to check: runs that are refused, fault
// or are cancelled leave "Check accuracy" disabled, as the window opened.
TEST_F(OdesolveWindow, CheckAccuracyStaysDisabledAfterARefusalOrAFaultUntilARunSucceeds)
{
    QPushButton* check = form->Table->CheckAccuracy;
    // The refusal and the fault must come before the first successful run, because a success
    // enables the button and later refusals leave it enabled.
    Type({"0", "0", "8", "4", "3"});
    ExpectErrorBox(Click(), "LowLimit and UpperLimit must differ.");
    EXPECT_FALSE(check->isEnabled());
    Type({"0", "1e300", "1", "1", "3"});
    ExpectErrorBox(Click(), "Floating point overflow.");
    EXPECT_FALSE(check->isEnabled());
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_TRUE(check->isEnabled());
    Type({"0", "0", "8", "4", "3"});
    ExpectErrorBox(Click(), "LowLimit and UpperLimit must differ.");
    EXPECT_TRUE(check->isEnabled()); // the last run is still there to check
}

TEST_F(OdesolveWindow, CtrlCAndTheContextMenuCopyTabSeparatedLinesWithAHeader)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Type({"0", "1", "2", "2", "1"});
    ASSERT_TRUE(Click().isEmpty());
    form->Views->setCurrentWidget(form->Table);
    QTableView* grid = form->Table->Grid;
    // The table shows the fewest digits that read back to the value, so the expected texts are
    // built with the same conversion and the locale's comma.
    const QString y1at1 = QString::fromStdString(platform::FloatToStrShortest(form->State().Solution[1][1], ","));
    const QString y1at2 = QString::fromStdString(platform::FloatToStrShortest(form->State().Solution[2][1], ","));
    ASSERT_EQ(platform::StrToFloat(y1at1.toStdString(), ","), form->State().Solution[1][1]);
    ASSERT_TRUE(y1at1.startsWith("0,"));

    // Emptied first, so that a copy that does nothing cannot pass on text left from before.
    QGuiApplication::clipboard()->clear();
    grid->selectAll();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Columns are joined by tabs and lines end in '\n', the last one too. Two steps from 0 to 1
    // give the x values 0, 0,5 and 1.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "x\ty1\n0\t0\n0,5\t" + y1at1 + "\n1\t" + y1at2 + "\n");

    // Two cells of one column: that column's name and those cells.
    grid->clearSelection();
    grid->selectionModel()->select(grid->model()->index(1, 1), QItemSelectionModel::Select);
    grid->selectionModel()->select(grid->model()->index(2, 1), QItemSelectionModel::Select);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "y1\n" + y1at1 + "\n" + y1at2 + "\n");

    // One cell: just its value, no header and no line end.
    for (const auto& [row, column, value] : {std::tuple{1, 1, y1at1}, std::tuple{2, 0, QString("1")}}) {
        grid->clearSelection();
        grid->selectionModel()->select(grid->model()->index(row, column), QItemSelectionModel::Select);
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), value);
    }

    QStringList menu;
    for (QAction* action : grid->actions()) menu << action->text();
    EXPECT_EQ(menu, (QStringList{"Copy", "Copy all"}));
    EXPECT_EQ(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    // "Copy all" has to work with nothing selected, whereas "Copy" depends on the selection.
    grid->clearSelection();
    form->Table->CopyAllAction->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "x\ty1\n0\t0\n0,5\t" + y1at1 + "\n1\t" + y1at2 + "\n");
}

QList<QCategoryAxis*> Axes(const TForm1& form)
{
    QList<QCategoryAxis*> out;
    // An axis of another class becomes a null entry rather than being left out, so the count stays
    // that of the chart and a null check can catch it.
    for (QAbstractAxis* a : form.Chart->chart()->axes()) out << qobject_cast<QCategoryAxis*>(a);
    return out;
}

TEST_F(OdesolveWindow, BeforeTheFirstRunThePlotShowsAxesAndAHint)
{
    EXPECT_EQ(form->Chart->chart()->title(), SolutionChart::kHint);
    const auto axes = Axes(*form);
    ASSERT_EQ(axes.size(), 2);
    EXPECT_EQ(axes[0]->titleText(), "x");
    // Labels are there although no data gives a range yet.
    EXPECT_GE(axes[0]->categoriesLabels().size(), 2);
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_TRUE(form->Chart->chart()->title().isEmpty());
}

TEST_F(OdesolveWindow, AChosenHorizontalAxisPlotsEveryOtherComponentAgainstItAndIsKept)
{
    QComboBox* choice = form->Chart->HorizontalAxis;
    EXPECT_EQ(choice->accessibleName(), "Horizontal axis");
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    QStringList names;
    for (int i = 0; i < choice->count(); ++i) names << choice->itemText(i);
    EXPECT_EQ(names, (QStringList{"x", "y1", "y2", "y3"}));
    EXPECT_EQ(choice->currentText(), "x");

    // With y2 horizontal the remaining curves are y1 and y3, so list positions 0 and 1 stand for
    // columns 1 and 3. Eight steps and four returned rows put row r at point 2 * r of the curve:
    // row 4 is point 8.
    auto expectAgainstY2 = [&] {
        const TSolutionMatrix& rows = form->State().Solution;
        const auto curves = Curves(*form);
        const auto marks = Marks(*form);
        ASSERT_EQ(curves.size(), 2);
        ASSERT_EQ(marks.size(), 2);
        EXPECT_EQ(curves[0]->name(), "y1");
        EXPECT_EQ(curves[1]->name(), "y3");
        for (int i = 0; i < 2; ++i) {
            const int e = i == 0 ? 1 : 3;
            ASSERT_EQ(curves[i]->count(), 9);
            ASSERT_EQ(marks[i]->count(), 5);
            for (int r = 0; r < 5; ++r) {
                EXPECT_EQ(marks[i]->at(r), QPointF(rows[r][2], rows[r][e]));
                EXPECT_EQ(curves[i]->at(2 * r), QPointF(rows[r][2], rows[r][e]));
            }
        }
        EXPECT_EQ(Axes(*form)[0]->titleText(), "y2");
    };
    // Entry 2 is "y2", as "x" is entry 0. The plot must follow at once, without a new run.
    choice->setCurrentIndex(2);
    expectAgainstY2();

    // The same run again must keep the choice, although a new run fills the plot anew.
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_EQ(choice->currentText(), "y2");
    expectAgainstY2();

    // A run without y2 plots against x again.
    Type({"0", "2", "8", "4", "1"});
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_EQ(choice->currentText(), "x");
    ASSERT_EQ(Curves(*form).size(), 1);
    EXPECT_EQ(Curves(*form)[0]->at(8), QPointF(2.0, form->State().Solution[4][1]));
    EXPECT_EQ(Marks(*form)[0]->at(4), QPointF(2.0, form->State().Solution[4][1]));
}

TEST_F(OdesolveWindow, EveryAxisTheLegendNamesIsDrawnWithDistinctLabels)
{
    // The five texts of a run and the number of axes it should produce. Three axes with two
    // attached to a curve means that the curves do not all share the same pair.
    struct Range {
        QStringList texts;
        int axes;
    } ranges[] = {{{"0", "1e-10", "8", "4", "3"}, 3},
                  {{"1e-320", "2e-320", "8", "4", "3"}, 2},
                  {{"1e15", "1000000000000001", "8", "4", "3"}, 2},
                  {{"0", "15", "8", "4", "3"}, 2}};
    for (const Range& range : ranges) {
        Type(range.texts);
        ASSERT_TRUE(Click().isEmpty()) << range.texts.join(' ').toStdString();
        const auto axes = Axes(*form);
        ASSERT_EQ(axes.size(), range.axes) << range.texts.join(' ').toStdString();
        for (QCategoryAxis* axis : axes) {
            ASSERT_NE(axis, nullptr);
            EXPECT_TRUE(axis->isVisible());
            EXPECT_GE(axis->count(), 2);
            EXPECT_TRUE(std::isfinite(axis->min()) && std::isfinite(axis->max()));
            EXPECT_LT(axis->min(), axis->max());
            // A label with e-17 would be round-off from adding up tick distances, standing where 0
            // belongs.
            for (const QString& label : axis->categoriesLabels()) EXPECT_FALSE(label.contains("e-17")) << label.toStdString();
        }
        for (QLineSeries* curve : Curves(*form)) {
            EXPECT_EQ(curve->attachedAxes().size(), 2);
            for (const QPointF& p : curve->points()) EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        }
    }
    // Reads the axis left by the last range, 0 to 15, so that entry has to stay last in the table.
    EXPECT_EQ(Axes(*form)[0]->categoriesLabels(), (QStringList{"0", "5", "10", "15"}));
}

TEST_F(OdesolveWindow, CopyImagePutsThePlotOnTheClipboard)
{
    Type({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    QStringList menu;
    for (QAction* action : form->Chart->actions()) menu << action->text();
    EXPECT_EQ(menu, (QStringList{"Copy image", "Reset view"}));
    QGuiApplication::clipboard()->clear();
    form->Chart->CopyImageAction->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // Sharp when pasted: at least the screen's pixels, and at least 1200 wide,
    // in the shape shown.
    const QSize shown = form->Chart->size();
    EXPECT_GE(image.width(), 1200);
    EXPECT_GE(image.width(), shown.width() * form->Chart->devicePixelRatioF());
    EXPECT_NEAR(double(image.height()) / image.width(), double(shown.height()) / shown.width(), 0.01);
}

TEST_F(OdesolveWindow, CheckAccuracyShowsTheEstimateAndChangesNothingElse)
{
    Type({"0", "10", "10", "10", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    const TSolutionMatrix rows = form->State().Solution;
    const QString table = form->Table->AllText();
    // Running these texts would be refused, since NumReturn is 0. The check must therefore work
    // from the stored run and not read the boxes for its input.
    Type({"0", "1", "4", "0", "3"}); // new texts in the boxes are not what it checks
    EXPECT_EQ(form->Table->CheckAccuracy->accessibleName(), "Check accuracy");
    DialogAnswerer answers({"OK"});
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    EXPECT_TRUE(answers.seen().isEmpty());
    const QStringList lines = form->Table->Estimate->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << form->Table->Estimate->text().toStdString();
    // Ten steps over [0, 10] are too coarse for the model: the order, 4.55, is
    // out of the trusted band, and the estimate is marked so.
    EXPECT_EQ(lines[0], "Estimated error of the last row (unreliable, see below), 16/15 of |y(N) - y(2N)| for "
                        "this fourth-order method:");
    EXPECT_TRUE(lines[1].startsWith("y1: "));
    EXPECT_TRUE(lines[3].startsWith("y3: "));
    // mid(4) skips the four characters of "y2: ". lines[0] is the heading, so lines[i] belongs to
    // component i.
    EXPECT_GT(lines[2].mid(4).toDouble(), 1e-8);
    // Taking out the point and everything from the E on leaves the significant digits: "1.23E-5"
    // becomes "123".
    EXPECT_EQ(lines[2].mid(4).remove('.').remove(QRegularExpression("E.*")).size(), 3); // three digits
    EXPECT_TRUE(lines[4].contains("1E-10 of its size or more")) << lines[4].toStdString();
    EXPECT_EQ(lines[5], "Observed order of convergence: 4.55.");
    EXPECT_TRUE(lines[6].contains("The step is too large for this problem")) << lines[6].toStdString();
    // Which run it is, and that the boxes hold another now.
    EXPECT_EQ(lines[7], "For the last run: 10 steps over [0, 10].");
    EXPECT_EQ(lines[8], "The boxes now differ from that run.");
    EXPECT_EQ(form->Memo1->Text(), memo);
    EXPECT_TRUE(form->State().Solution == rows);
    EXPECT_EQ(form->Table->AllText(), table);

    // A new run clears the estimate of the old one.
    Type({"0", "10", "1000", "10", "3"});
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_TRUE(form->Table->Estimate->text().isEmpty());
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    EXPECT_TRUE(form->Table->Estimate->text().contains("less than 1E-10 of its size."));
    // The boxes still hold the texts of this run, so no line about a difference may follow.
    EXPECT_TRUE(form->Table->Estimate->text().endsWith("For the last run: 1000 steps over [0, 10].\n"));
}

// A long estimate keeps the grid in view and itself within reach: at the
// designed size it scrolls in its half of the tab; enlarged, it shows whole.
TEST_F(OdesolveWindow, ALongEstimateScrollsInItsShareOfTheTab)
{
    Type({"0", "10", "100", "50", "3"});
    ASSERT_TRUE(Click().isEmpty());
    form->Views->setCurrentWidget(form->Table);
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    QScrollArea* area = form->Table->EstimateArea;
    QLabel* label = form->Table->Estimate;
    QTableView* grid = form->Table->Grid;
    // Both ends matter: at the minimum size the estimate has to share the tab with the grid, and
    // the large size must be the last one for the checks after the loop.
    for (const QSize size : {form->minimumSize(), QSize(1600, 1150)}) {
        form->resize(size);
        QTest::qWait(0);
        QApplication::processEvents();
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        EXPECT_GE(grid->viewport()->height(), 3 * rowHeight) << size.width();
        EXPECT_LE(area->geometry().bottom(), form->Table->height()) << size.width();
        // Every line of the text is in the area or scrolled to.
        const int reach = area->viewport()->height() + area->verticalScrollBar()->maximum();
        EXPECT_GE(reach, label->heightForWidth(area->viewport()->width())) << size.width();
    }
    // The window still has the larger size from the loop, where the whole text fits and the label
    // fills the area exactly.
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(area->viewport()->height(), label->height());
}

// A trusted estimate comes with the extrapolated last row, which selects and
// copies as one tab-separated row of the table, in the locale's numbers.
TEST_F(OdesolveWindow, TheExtrapolatedRowCopiesAsATableRow)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Type({"0", "10", "100", "10", "3"});
    ASSERT_TRUE(Click().isEmpty());
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    QLabel* estimate = form->Table->Estimate;
    const QString text = estimate->text();
    ASSERT_TRUE(text.contains("(about 4 for a smooth problem)")) << text.toStdString();
    const QStringList lines = text.split('\n');
    // The regular expression must match the whole line. indexOf gives -1 if none does, which the
    // next check turns into a failure before the row is read.
    const qsizetype heading = lines.indexOf(QRegularExpression("^Extrapolated last row, .*\\(x, then y1 to y3\\):$"));
    ASSERT_GE(heading, 0) << text.toStdString();
    const QString row = lines[heading + 1];
    const QStringList values = row.split('\t');
    ASSERT_EQ(values.size(), 4) << row.toStdString();
    // The x of the shown row (the model's x adds up h, so it is not 10).
    const TSolutionMatrix& rows = form->State().Solution;
    // FloatToStr and not the shortest form: this row is written at the memo's precision, not at
    // the table's.
    EXPECT_EQ(values[0], QString::fromStdString(platform::FloatToStr(rows[10][0], ",")));
    // Each value near the shown run's last row, by no more than its estimate.
    for (int i = 1; i <= 3; ++i) {
        const double shown = rows[10][static_cast<std::size_t>(i)];
        const double error = platform::StrToFloat(lines[i].mid(4).toStdString(), ",");
        // The extrapolated value should be away from the shown one by about the estimated error;
        // twice the estimate leaves room for the rounding of its printed digits.
        EXPECT_NEAR(platform::StrToFloat(values[i].toStdString(), ","), shown, 2 * error) << i;
        // Equal texts would mean that the row was copied from the run without any extrapolation.
        EXPECT_NE(values[i], QString::fromStdString(platform::FloatToStr(shown, ","))) << i;
    }

    // Selected and copied as the label offers it.
    estimate->setFocus();
    // setSelection takes a start and a length, both in characters of the label's full text.
    estimate->setSelection(static_cast<int>(text.indexOf(row)), static_cast<int>(row.size()));
    EXPECT_EQ(estimate->selectedText(), row);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(estimate, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row);
}

// The case: y1 stays finite at 17 steps of 1 and at 34 of 0.5, but
// their difference overflows.
TEST_F(OdesolveWindow, AnOverflowInTheChecksDifferenceIsAFaultAndLeavesTheFlags)
{
    Type({"0", "17", "17", "1", "1"});
    // For a step weighing its start, middle and end as 1, 4, 1 over 6, steps of 1 meet cosines of
    // 1 and add 1e307 each, giving 1.7e308 after 17. Steps of 0.5 meet -1 in the middle and add
    // -1/6 of 1e307, about -5.7e307 after 34. The difference, near 2.3e308, exceeds the largest
    // double, about 1.8e308.
    form->Equations->Formula[0]->setText("1e307*cos(4*pi*x)");
    ASSERT_TRUE(Click().isEmpty());
    ASSERT_EQ(form->Memo1->Text(), "0\r0\r"); // y2 is the model's, 0 above NumEq
    std::feclearexcept(FE_ALL_EXCEPT);
    // Plants a flag as if the caller had raised it, so that the check can be seen both to keep it
    // and to add none of its own.
    std::feraiseexcept(FE_INVALID);
    DialogAnswerer answers({"OK"});
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    ExpectErrorBox(answers.seen(), "Floating point overflow.");
    EXPECT_TRUE(form->Table->Estimate->text().isEmpty());
    // Exactly the planted flag may be set: the overflow that was reported must not stay behind,
    // and FE_INVALID must not be lost.
    EXPECT_EQ(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID), FE_INVALID);
    // The flags belong to the thread and would otherwise carry over into later tests.
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST_F(OdesolveWindow, AFaultDuringTheCheckIsReportedAndClearsTheEstimate)
{
    // Fifty steps of 20 stay finite; a hundred of 10 overflow.
    Type({"0", "1000", "50", "5", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    const TSolutionMatrix rows = form->State().Solution;
    const QString table = form->Table->AllText();
    // Puts a text in place, so that clearing it can be told from there having been none.
    form->Table->ShowEstimate("an older estimate");
    DialogAnswerer answers({"OK"});
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    ExpectErrorBox(answers.seen(), "Floating point overflow.");
    EXPECT_TRUE(form->Table->Estimate->text().isEmpty());
    EXPECT_EQ(form->Memo1->Text(), memo);
    EXPECT_TRUE(form->State().Solution == rows);
    EXPECT_EQ(form->Table->AllText(), table);
    EXPECT_FALSE(form->Running());
}

} // namespace

namespace {

TEST_F(OdesolveWindow, ACheckShowingProgressCanBeCancelledAndKeepsEverything)
{
    Reopen(0); // the dialog at the first check, however fast the machine
    Type({"0", "10", "20000000", "50", "3"});
    // This run shows progress too, as the delay is 0. The watcher is created after it, or it would
    // act on this run's dialog and cancel it.
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    const QString table = form->Table->AllText();
    // Kept by a cancelled check, unlike after a fault, which clears it.
    form->Table->ShowEstimate("an older estimate");
    int clicksDuringCheck = 0;
    ProgressWatcher watcher([&](QDialog* dialog) {
        EXPECT_TRUE(form->Running());
        QTest::mouseClick(form->Button1, Qt::LeftButton); // the window takes no input now
        QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
        ++clicksDuringCheck;
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
    });
    DialogAnswerer answers({"OK"});
    QTest::mouseClick(form->Table->CheckAccuracy, Qt::LeftButton);
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(clicksDuringCheck, 1);
    // Twice and four times the steps, as one count.
    EXPECT_TRUE(watcher.label.endsWith(" of 120000000")) << watcher.label.toStdString();
    EXPECT_TRUE(answers.seen().isEmpty());
    EXPECT_EQ(form->Table->Estimate->text(), "an older estimate");
    EXPECT_EQ(form->Memo1->Text(), memo);
    EXPECT_EQ(form->Table->AllText(), table);
    EXPECT_FALSE(form->Running());
}

} // namespace

} // namespace odesolve
