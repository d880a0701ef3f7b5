// The "Equations" tab of the integrator's window, driven through its real
// boxes, button and error boxes.
#include "odesolve/window/form1.h"

#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QLineSeries>

#include <memory>

namespace odesolve {

using platform::DialogIcon;
using platform::testing::DialogAnswerer;

namespace {

// Each test starts with a new window in the C locale. The helpers type and click as a user would,
// and the tests then compare the memo, the chart and the stored state. A test that needs another
// locale calls Open() again, which replaces both the window and the panel pointer.
class EquationsTab : public ::testing::Test {
protected:
    void SetUp() override { Open(QLocale::c()); }
    // Only the locale is put back here; the window itself goes afterwards, with the fixture's
    // members.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The locale is set before the window is made, because the built-in formulas are written with
    // its decimal separator. A second call destroys the earlier window, so widget pointers taken
    // from it must not be used afterwards.
    void Open(const QLocale& locale)
    {
        QLocale::setDefault(locale);
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        panel = form->Equations;
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // Deleting explicitly matters for an empty text: keyClicks would then send no key and the
        // selected old text would stay in the box.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The five texts, in order: first x, last x, number of steps, number of printed intervals,
    // number of equations. "0", "2", "4", "4", "2" runs from 0 to 2 in steps of 0.5 and returns 5
    // rows, since the starting row counts too.
    void TypeInputs(const QStringList& texts)
    {
        QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        for (int i = 0; i < 5; ++i) Retype(edits[i], texts[i]);
    }

    // Brings the Equations tab forward as a user does, with a click on it.
    void ShowTab()
    {
        QTabBar* bar = form->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->Views->indexOf(panel)).center());
        ASSERT_EQ(form->Views->currentWidget(), panel);
    }

    // Equation eq's formula and starting value, typed into its boxes.
    void TypeEquation(int eq, const QString& formula, const QString& start)
    {
        // eq counts from 1 as the labels do, while the panel's arrays count from 0. The boxes lie
        // in a scroll area, so the row is scrolled into view before typing.
        ShowTab();
        QLineEdit* f = panel->Formula[static_cast<std::size_t>(eq - 1)];
        QLineEdit* s = panel->StartingValue[static_cast<std::size_t>(eq - 1)];
        panel->ensureWidgetVisible(f);
        Retype(f, formula);
        Retype(s, start);
    }

    QList<platform::testing::SeenDialog> Click()
    {
        // The answerer has to exist before the click, because a modal error box would keep
        // mouseClick from returning. It has two answers ready, so a test can notice a second box;
        // an empty result means that none appeared.
        DialogAnswerer answers({"OK", "OK"});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        return answers.seen();
    }

    // Formula and starting value alternate, so equation n has entries 2n - 2 and 2n - 1. Comparing
    // whole lists shows a change in any row, including rows the run doesn't use.
    QStringList AllTexts() const
    {
        QStringList texts;
        for (std::size_t i = 0; i < kMaxEquations; ++i)
            texts << panel->Formula[i]->text() << panel->StartingValue[i]->text();
        return texts;
    }

    // Keeps the chart's own order, in which entry 0 is y1; series of other kinds are skipped.
    QList<QLineSeries*> Curves() const
    {
        QList<QLineSeries*> out;
        for (QAbstractSeries* s : form->Chart->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s)) out << line;
        return out;
    }

    std::unique_ptr<TForm1> form;
    // Owned by the form and valid only as long as it is.
    EquationsPanel* panel = nullptr;
};

TEST_F(EquationsTab, IsTheLastTabWithTenNamedEquationsAndTheBuiltInTexts)
{
    ASSERT_EQ(form->Views->indexOf(panel), form->Views->count() - 1);
    EXPECT_EQ(form->Views->tabText(form->Views->count() - 1), "Equations");
    EXPECT_TRUE(form->Views->currentWidget()->isAncestorOf(form->Chart)); // the plot stays in front
    EXPECT_EQ(form->Views->tabText(0), "Plot");
    EXPECT_EQ(form->Views->tabText(1), "Table");
    const QStringList formulas{"((1 - y3) * 0.135 - y1) / 1.2", "(f1 * 1.0 + y1 - y2) / 0.5", "y2"};
    for (int i = 0; i < kMaxEquations; ++i) {
        const QString n = QString::number(i + 1);
        QLineEdit* f = panel->Formula[static_cast<std::size_t>(i)];
        QLineEdit* s = panel->StartingValue[static_cast<std::size_t>(i)];
        EXPECT_EQ(f->accessibleName(), "y" + n + "'");
        EXPECT_EQ(s->accessibleName(), "y" + n + "(x0)");
        EXPECT_EQ(f->text(), i < 3 ? formulas[i] : "0");
        EXPECT_EQ(s->text(), "0");
        QLabel* label = nullptr;
        // The label is found through its buddy link, so this also checks that the link leads to
        // the right box.
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->buddy() == f) label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "y" + n + "' =");
        EXPECT_TRUE(f->toolTip().contains("f1 ... f9"));
    }
    EXPECT_EQ(panel->BuiltIn->text(), "Built-in model");
    EXPECT_TRUE(panel->Help->text().contains("sqrt"));
}

TEST_F(EquationsTab, EveryBoxCanBeReachedInTheFreeArea)
{
    ShowTab();
    // The first row and both boxes of the last one: scrolling has to work to either end. Positions
    // are mapped to the viewport, which is the part of the panel that can be seen.
    for (QLineEdit* box : {panel->Formula[0], panel->StartingValue[9], panel->Formula[9]}) {
        panel->ensureWidgetVisible(box);
        const QRect onScreen(box->mapTo(panel->viewport(), QPoint(0, 0)), box->size());
        EXPECT_TRUE(panel->viewport()->rect().contains(onScreen)) << box->accessibleName().toStdString();
    }
    EXPECT_TRUE(form->rect().contains(form->Views->geometry()));
}

TEST_F(EquationsTab, ATypedSystemRunsIntoTheMemoAndThePlot)
{
    TypeInputs({"0", "2", "4", "4", "2"});
    TypeEquation(1, "1", "0");
    TypeEquation(2, "x", "1");
    EXPECT_TRUE(Click().isEmpty());
    // y2 = 1 + x^2 / 2, which the method integrates exactly.
    EXPECT_EQ(form->Memo1->Text(), "1\r1.125\r1.5\r2.125\r3\r");
    const auto curves = Curves();
    ASSERT_EQ(curves.size(), 2);
    ASSERT_EQ(curves[0]->count(), 5);
    EXPECT_EQ(curves[0]->at(4), QPointF(2.0, 2.0)); // y1 = x
    EXPECT_EQ(curves[1]->at(2), QPointF(1.0, 1.5));
}

TEST_F(EquationsTab, TheBuiltInModelButtonPutsTheDefaultsBack)
{
    TypeInputs({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString builtIn = form->Memo1->Text();
    const QStringList defaults = AllTexts();

    // One edit lies inside the three equations that run and one beyond them, since the button has
    // to restore both. The edit to y2 reaches the memo because y3' is y2.
    TypeEquation(2, "y1 - y2", "0.5");
    TypeEquation(7, "sin(x)", "2");
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_NE(form->Memo1->Text(), builtIn);

    QTest::mouseClick(panel->BuiltIn, Qt::LeftButton);
    EXPECT_EQ(AllTexts(), defaults);
    ASSERT_TRUE(Click().isEmpty());
    EXPECT_EQ(form->Memo1->Text(), builtIn);
}

// With the table in front, a run that changes the row and column counts
// refits the grid while it fills: the refit reads only the cells that exist.
TEST_F(EquationsTab, RunsWithTheTableInFrontChangeItsShape)
{
    form->Views->setCurrentWidget(form->Table);
    QTest::qWait(0);
    QTableView* grid = form->Table->Grid;
    // The shapes are 5 by 4, 9 by 2 and 3 by 3, so rows and columns each grow and shrink between
    // runs, and once in opposite directions. The extra column is x.
    for (const auto& inputs : {QStringList{"0", "2", "8", "4", "3"}, QStringList{"0", "2", "8", "8", "1"},
                               QStringList{"0", "1", "10", "2", "2"}}) {
        TypeInputs(inputs);
        ASSERT_TRUE(Click().isEmpty());
        QTest::qWait(0);
        EXPECT_EQ(grid->model()->rowCount(), inputs[3].toInt() + 1);
        EXPECT_EQ(grid->model()->columnCount(), inputs[4].toInt() + 1);
    }
}

// Eleven columns of long values cannot share the default width at seven
// digits each: they keep every digit, and the grid scrolls to them.
TEST_F(EquationsTab, ColumnsTooManyToShareTheTableKeepEveryDigitAndScroll)
{
    TypeInputs({"0", "1", "10", "10", "10"});
    for (int eq = 1; eq <= 10; ++eq) TypeEquation(eq, QStringLiteral("1/%1").arg(eq + 2), "0");
    ASSERT_TRUE(Click().isEmpty());
    form->Views->setCurrentWidget(form->Table);
    QTableView* grid = form->Table->Grid;
    QTest::qWait(0);
    ASSERT_EQ(grid->model()->columnCount(), 11);
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    for (int c = 0; c < 11; ++c)
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            EXPECT_EQ(form->Table->ShownText(r, c), grid->model()->index(r, c).data().toString()) << r << " " << c;
}

// One refused entry: what is typed into equation eq, counted from 1, and the exact text of the
// error box it must bring.
struct BadEquation {
    int eq;
    const char* formula;
    const char* start;
    const char* box;
};

// GoogleTest finds this by argument type, so it must stay in the struct's namespace; failures then
// name the expected message instead of dumping the struct's bytes.
void PrintTo(const BadEquation& b, std::ostream* os) { *os << b.box; }

class EquationRefusals : public EquationsTab, public ::testing::WithParamInterface<BadEquation> {
protected:
    void ExpectBoxAndNothingLost();
};

TEST_P(EquationRefusals, ShowTheBoxAndLoseNothing) { ExpectBoxAndNothingLost(); }

// Floating-point faults apart: they are found from the status flags.
class EquationFaults : public EquationRefusals {};

TEST_P(EquationFaults, ShowTheBoxAndLoseNothing) { ExpectBoxAndNothingLost(); }

void EquationRefusals::ExpectBoxAndNothingLost()
{
    // A good run comes first, so there are results to lose. Memo, rows and the y2 curve are copied
    // now and compared after the refusal; the typed texts are recorded later, once the bad entry
    // is in, because they must survive as well.
    TypeInputs({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    const TSolutionMatrix rows = form->State().Solution;
    const auto curve = Curves().at(1)->points();

    const BadEquation& b = GetParam();
    TypeEquation(b.eq, b.formula, b.start);
    const QStringList typed = AllTexts();
    const auto seen = Click();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].title, "odesolve");
    EXPECT_EQ(seen[0].icon, DialogIcon::Error);
    EXPECT_EQ(seen[0].text, b.box);
    EXPECT_EQ(seen[0].buttons, QStringList{"OK"});
    EXPECT_EQ(AllTexts(), typed);
    EXPECT_EQ(form->Memo1->Text(), memo);
    EXPECT_TRUE(form->State().Solution == rows);
    EXPECT_EQ(Curves().at(1)->points(), curve);
}

// Positions count from 1: in "(y1 + 2))" the stray bracket is the ninth character. The y4 case
// shows that a starting value that can't be read is refused even though the run uses only three
// equations.
INSTANTIATE_TEST_SUITE_P(Table, EquationRefusals, ::testing::Values(
    BadEquation{2, "(y1 + 2))", "0", "y2': unexpected \")\" at position 9."},
    BadEquation{1, "z * 2", "0", "y1': unknown name \"z\"."},
    BadEquation{2, "f2 + 1", "0",
                "y2': \"f2\" refers to equation 2; a formula can use only the f of equations below its own."},
    BadEquation{3, "y1 = 2", "0", "y3': \"=\" at position 4 would assign; use \"==\" to compare."},
    BadEquation{4, "y4", "one", "y4(x0): 'one' is not a valid floating point value."},
    BadEquation{2, "y2", "x / 2",
                "y2(x0): a starting value cannot use \"x\"; it may hold numbers, constants and functions."}));

// These texts all parse and fail only when evaluated, so faults in a formula name the x they
// occurred at. In the last case 1.7e308 still fits a double, but y3' = y3 grows it by about a
// quarter over a step of 0.25, past the limit near 1.8e308.
INSTANTIATE_TEST_SUITE_P(Table, EquationFaults, ::testing::Values(
    BadEquation{1, "1/0", "0", "y1' at x = 0: Floating point division by zero."},
    BadEquation{2, "exp(1000)", "0", "y2' at x = 0: Floating point overflow."},
    BadEquation{3, "sqrt(-1)", "0", "y3' at x = 0: Invalid floating point operation."},
    BadEquation{2, "y2", "pi / 0", "y2(x0): Floating point division by zero."},
    BadEquation{3, "y3", "1.7e308", "y3 at x = 0: Floating point overflow."}));

TEST_F(EquationsTab, StartingValuesMayBeFormulasAndLogicStopsAsInC)
{
    EXPECT_TRUE(panel->Help->text().contains("x != 0 && 1/x > 2 is 0 at x = 0"));
    EXPECT_TRUE(panel->Help->text().contains("pi/2"));
    TypeInputs({"0", "2", "4", "4", "2"});
    // At x = 0 the left side of && is false, so 1/x must not be evaluated; if it were, a division
    // by zero box would appear. The starting value is 2 * 0.25 = 0.5, read below from the first
    // row, and y2 stays at sqrt(9) / 4 = 0.75.
    TypeEquation(1, "x != 0 && 1/x > 2", "2 * (1 - 0.75)");
    TypeEquation(2, "0", "sqrt(9) / 4");
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_EQ(form->Memo1->Text(), "0.75\r0.75\r0.75\r0.75\r0.75\r");
    EXPECT_EQ(form->State().Solution[0][1], 0.5);
}

TEST_F(EquationsTab, NumbersAndArgumentsFollowTheLocale)
{
    Open(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(panel->Formula[0]->text(), "((1 - y3) * 0,135 - y1) / 1,2");
    EXPECT_TRUE(panel->Help->text().contains("\";\""));
    TypeInputs({"0", "2", "4", "4", "2"});
    // With "," as the decimal separator, arguments are separated by ";". y2 starts at 0.5 and
    // gains x^2 / 2, so it ends at 2.5, printed as "2,5".
    TypeEquation(1, "max(1; 0,5)", "0");
    TypeEquation(2, "x", "0,5");
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_EQ(form->Memo1->Text(), "0,5\r0,625\r1\r1,625\r2,5\r");
}

TEST_F(EquationsTab, ALongTypedRunShowsProgressAndCanBeCancelled)
{
    TypeInputs({"0", "2", "8", "4", "3"});
    ASSERT_TRUE(Click().isEmpty());
    const QString memo = form->Memo1->Text();
    // So many steps keep the run going long enough for the progress window to appear and be
    // cancelled.
    TypeInputs({"0", "1", "200000000", "50", "2"});
    TypeEquation(1, "y2", "1");
    TypeEquation(2, "-y1", "0");

    bool seen = false;
    QTimer poll;
    // Click() doesn't return until the run is over, so the cancelling has to come from a timer
    // that fires while the run handles events. The flag limits it to one press, though the timer
    // keeps firing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!seen && w->objectName() == "RunProgress" && w->isVisible()) {
                seen = true;
                QTest::mouseClick(w->findChild<QPushButton*>("cancel"), Qt::LeftButton);
            }
    });
    poll.start(10);
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_TRUE(seen);
    EXPECT_FALSE(form->Running());
    // A cancelled run brings no error box and leaves the earlier run's memo in place.
    EXPECT_EQ(form->Memo1->Text(), memo);
}

} // namespace

namespace {

TEST_F(EquationsTab, BuiltInTextsFollowALaterChangeOfTheDecimalSeparator)
{
    // The separator changes while the window is open. Formula 1 still has its built-in text and is
    // rewritten with ","; formula 3 was edited, so its "0.5" is left as typed and refused at the
    // ".", its seventh character.
    TypeEquation(3, "y2 * 0.5", "0");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TypeInputs({"0", "2", "4", "4", "3"});
    const auto seen = Click(); // the typed "0.5" is no number now
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, "y3': \".\" at position 7: numbers here are written with \",\" as the decimal separator.");
    EXPECT_EQ(panel->Formula[0]->text(), "((1 - y3) * 0,135 - y1) / 1,2");
    EXPECT_EQ(panel->Formula[2]->text(), "y2 * 0.5");
    EXPECT_TRUE(panel->Help->text().contains("2,5"));
}

} // namespace

namespace {

struct UsedRowsCase {
    const char* numEq;
    int used; // rows 1..used greyed not
};

void PrintTo(const UsedRowsCase& c, std::ostream* os) { *os << c.numEq; }

class UnusedRows : public EquationsTab, public ::testing::WithParamInterface<UsedRowsCase> {};

TEST_P(UnusedRows, AreGreyedAsNumEqIsTyped)
{
    const UsedRowsCase& c = GetParam();
    Retype(form->Edit5, c.numEq);
    for (int i = 0; i < kMaxEquations; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(panel->FormulaLabel[k]->isEnabled(), i < c.used) << "row " << i + 1;
        EXPECT_EQ(panel->StartLabel[k]->isEnabled(), i < c.used) << "row " << i + 1;
        // Used rows have no accessible description; unused ones have some text there, so the
        // greying is not conveyed by colour alone.
        EXPECT_EQ(panel->Formula[k]->accessibleDescription().isEmpty(), i < c.used) << "row " << i + 1;
        EXPECT_TRUE(panel->Formula[k]->isEnabled()); // still to be typed in
    }
}

// Fractions are cut off (3.9 uses 3 rows), negative numbers count as 0 and large ones as 10. Text
// that is no number, or an empty box, greys nothing.
INSTANTIATE_TEST_SUITE_P(Table, UnusedRows, ::testing::Values(
    UsedRowsCase{"2", 2}, UsedRowsCase{"10", 10}, UsedRowsCase{"3.9", 3}, UsedRowsCase{"0", 0},
    UsedRowsCase{"-4", 0}, UsedRowsCase{"1e9", 10}, UsedRowsCase{"two", 10}, UsedRowsCase{"", 10}));

TEST_F(EquationsTab, AnEquationAboveNumEqDoesNotStopTheRun)
{
    TypeInputs({"0", "2", "4", "4", "2"});
    TypeEquation(1, "1", "0");
    TypeEquation(2, "y1", "0");
    // This formula parses, and its division by zero would show only on evaluation, which doesn't
    // happen with two equations. With y1 = x, y2 is x^2 / 2 and ends at 2.
    TypeEquation(3, "1/0", "0");
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_EQ(form->Memo1->Text(), "0\r0.125\r0.5\r1.125\r2\r");
}

// A separator that is neither "." nor ",": formulas keep ".", and both the
// built-in texts and edited ones run.
TEST_F(EquationsTab, ALocaleWithAnotherSeparatorWritesFormulasWithAPoint)
{
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // Checks the locale data first: with a "." or "," here the test would no longer cover a third
    // kind of separator.
    ASSERT_NE(arabic.decimalPoint(), ".");
    ASSERT_NE(arabic.decimalPoint(), ",");
    Open(arabic);
    EXPECT_EQ(panel->Formula[0]->text(), "((1 - y3) * 0.135 - y1) / 1.2");
    EXPECT_TRUE(panel->Help->text().contains("2.5"));
    TypeInputs({"0", "2", "4", "4", "3"});
    EXPECT_TRUE(Click().isEmpty());
    const QString builtIn = form->Memo1->Text();
    EXPECT_EQ(form->State().Typed, nullptr);
    // Adding 0 * x changes the text but not the value. Typed is null for the untouched built-in
    // texts and set after this edit, so the last comparison holds the typed formulas to the
    // built-in model's output, character for character.
    TypeEquation(1, "((1 - y3) * 0.135 - y1) / 1.2 + 0 * x", "0");
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_NE(form->State().Typed, nullptr);
    EXPECT_EQ(form->Memo1->Text(), builtIn);
}

} // namespace

} // namespace odesolve
