// The integrator's window walked through generated sequences of actions:
// which view is in front, runs that succeed, are refused, fault or are
// cancelled, the accuracy check, counts up and down, typed systems and the
// built-in model, the plot's horizontal axis, zoom and pan, and window sizes.
// After every step the memo, the table and the plot must show the last
// successful run, as the test's own Runge-Kutta steps compute it, and no
// table cell in view may be painted cut.
//
// STATE_STEPS sets the steps of each walk (default 30), STATE_SEEDS the
// number of seeds walked (default 3, from seed 1); STATE_LOG prints each
// step as it is taken (a crash shows where it was).
#include "odesolve/window/form1.h"

#include "platform/testing/c_general_format.h"
#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace odesolve {

using platform::DialogIcon;
using platform::testing::CGeneralFormat;
using platform::testing::DialogAnswerer;
using platform::testing::SeenDialog;

namespace {

// Rows on the Equations tab. State is sized from it with one more slot for x, and Predict's
// refusal "NumEq must not exceed 10." repeats the number as text, so the two have to change
// together.
constexpr int kEquations = 10;

// -- the test's own reference ---------------------------------------------------

// The decimal separator of the walk's locale: its boxes, formulas and memo
// write numbers with it.
std::string gSep = ".";

// A number or formula written with "." as the walk's locale writes it.
std::string Loc(std::string text)
{
    // Just the first character of gSep is used, so a separator has to be a single char. With ","
    // the formula "2*0.5" would become "2*0,5"; with "." the text comes back unchanged.
    for (char& c : text)
        if (c == '.') c = gSep[0];
    return text;
}

// x, y1..y10 (the window's state has more, all zero here).
using State = std::array<double, kEquations + 1>;

// One right-hand side as typed, and what it computes from the stage's state
// and the values of the equations below it.
struct Formula {
    // Kept exactly as typed, because IsBuiltIn and BoxesDiffer compare formulas by their text and
    // not by what they compute.
    std::string text;
    // Here f holds the slopes of this stage, filled from equation 1 upwards, so a formula may read
    // just the entries below its own row. It is null for the formulas Refused and Fault type,
    // whose runs must end in an error box before any reference is computed.
    std::function<double(const State& v, const State& f)> eval;
};

// Written with "." and therefore passed through Loc before being typed or compared. In the second
// text f1 is the slope of equation 1 at the same stage.
const char* const kModelTexts[3] = {"((1 - y3) * 0.135 - y1) / 1.2", "(f1 * 1.0 + y1 - y2) / 0.5", "y2"};

// The built-in model, operation by operation as its equations are written.
double Model1(const State& v) { return ((1.0 - v[3]) * 0.135 - v[1]) / 1.2; }
// Calls Model1 again where the typed text says f1. Both give the same double, since the stage's
// state is the same.
double Model2(const State& v) { return (Model1(v) * 1.0 + v[1] - v[2]) / 0.5; }

// Rows count from 1. Row numbers outside 1..3, including 0, give the constant "0", which
// RandomFormula uses to ask for a zero equation.
Formula ModelFormula(int row)
{
    switch (row) {
    case 1: return {Loc(kModelTexts[0]), [](const State& v, const State&) { return Model1(v); }};
    // Reads f[1] instead of calling Model1, so it relies on equation 1 having been evaluated first
    // at this stage.
    case 2: return {Loc(kModelTexts[1]), [](const State& v, const State& f) { return (f[1] * 1.0 + v[1] - v[2]) / 0.5; }};
    case 3: return {Loc(kModelTexts[2]), [](const State& v, const State&) { return v[2]; }};
    default: return {"0", [](const State&, const State&) { return 0.0; }};
    }
}

std::string Y(int j) { return "y" + std::to_string(j); }

// A formula of one or two operations for equation `row`, its result the
// same double whatever order a compiler would choose.
Formula RandomFormula(int row, std::mt19937& rng)
{
    // Both ends are included: pick(1, 3) can give 1, 2 or 3.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Both are drawn for every formula, even where the chosen case uses neither, so the draws
    // before the choice are the same in number whichever case comes up.
    const int j = pick(1, kEquations), k = pick(1, kEquations);
    // Choice 10 refers to the slope of an equation below this one. Row 1 has none below it, so its
    // draw stops at 9.
    switch (pick(0, row > 1 ? 10 : 9)) {
    case 0: return {"x", [](const State& v, const State&) { return v[0]; }};
    case 1: return {"1", [](const State&, const State&) { return 1.0; }};
    case 2: return {Loc("0.5"), [](const State&, const State&) { return 0.5; }};
    case 3: return {"-" + Y(row), [row](const State& v, const State&) { return -v[row]; }};
    case 4: return {Y(j), [j](const State& v, const State&) { return v[j]; }};
    case 5: return {"2*" + Y(j), [j](const State& v, const State&) { return 2 * v[j]; }};
    case 6: return {"x*" + Y(j), [j](const State& v, const State&) { return v[0] * v[j]; }};
    case 7: return {Y(j) + " - " + Y(k), [j, k](const State& v, const State&) { return v[j] - v[k]; }};
    case 8: return {"sin(x)", [](const State& v, const State&) { return std::sin(v[0]); }};
    // Rows 1 to 3 get their own line of the model and later rows get "0". A randomly typed system
    // can therefore turn out to be the built-in model again, which IsBuiltIn notices.
    case 9: return row <= 3 ? ModelFormula(row) : ModelFormula(0);
    default: {
        // From 1 to row - 1: row 4 may use f1, f2 or f3, all of them computed by the time equation
        // 4 is evaluated.
        const int below = pick(1, row - 1);
        return {"f" + std::to_string(below), [below](const State&, const State& f) { return f[below]; }};
    }
    }
}

// What the run's boxes and the Equations tab say, as the test typed them.
struct System {
    // Index 0 holds equation 1, whereas State keeps y1 at index 1. Code going between the two
    // shifts by one.
    std::array<Formula, kEquations> formula;
    // Text in the walk's locale, turned into a double by Number when a reference is built.
    std::array<std::string, kEquations> start;

    static System BuiltIn()
    {
        System s;
        for (int i = 0; i < kEquations; ++i) {
            s.formula[i] = ModelFormula(i + 1);
            s.start[i] = "0";
        }
        return s;
    }
    // Looks at the formulas alone, so the model with other starting values still counts as built
    // in. This decides how Integrate advances x, so a changed answer here can change the last bits
    // of every expected value.
    bool IsBuiltIn() const
    {
        for (int i = 0; i < kEquations; ++i)
            if (formula[i].text != (i < 3 ? Loc(kModelTexts[i]) : "0")) return false;
        return true;
    }
};

double Number(std::string text)
{
    // std::from_chars takes "." whatever the locale, so the locale's separator is turned into one.
    // With gSep "," the text "0,5" reads as 0.5, while "0.5" becomes "0,5", parsing stops at the
    // comma and the expectation below fails.
    for (char& c : text)
        if (c == gSep[0]) c = '.';
        else if (c == '.') c = ','; // not a number in this locale
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must have been consumed, so "1x" is no number although its first character
    // parses. A failure is recorded but the walk goes on, which is why text that may be wrong goes
    // through IsNumber first.
    EXPECT_TRUE(error == std::errc{} && end == text.data() + text.size()) << text;
    return value;
}

// Reads text by the same rules as Number but records no failure. Empty text is not a number. The
// two conversions must stay alike, or Predict could accept a box that Number then reports.
bool IsNumber(std::string text)
{
    for (char& c : text)
        if (c == gSep[0]) c = '.';
        else if (c == '.') c = ',';
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// The inputs of a run that succeeded, and every state of it.
struct Reference {
    // Limits as read from the boxes. hi may lie below lo, which makes h negative and runs the
    // integration backwards.
    double lo = 0, hi = 0;
    // Steps, returned rows and equations, each truncated to a whole number as Predict does.
    // Integrate divides by n and r, so both must be at least 1.
    int n = 0, r = 0, e = 0;
    bool builtIn = true;
    // The inputs as typed, so that Refused and Cancelled can start from boxes known to run.
    std::array<std::string, 5> boxes;
    // Together with starts, covers the equations above e too: BoxesDiffer counts a change in any
    // of the ten rows as a difference from this run.
    std::vector<std::string> formulaTexts; // all ten
    std::vector<double> starts;            // y1..y10
    std::vector<State> steps;              // states 0..n
    std::vector<State> rows;               // rows 0..r
};

// Classical RK4 at a fixed step as the window runs it: the built-in model's
// x by repeated addition of h, a typed system's x afresh on the grid with the
// last step on the upper limit; equations above e keep their starting values.
void Integrate(Reference& ref, const System& system)
{
    // Needs n and r of at least 1, which holds for inputs Predict lets through. The results are
    // compared with the memo's text and with the table's doubles, so the order of the arithmetic
    // below is part of the expected answer and not a matter of style.
    const double h = (ref.hi - ref.lo) / ref.n, half = h / 2;
    State cur{};
    cur[0] = ref.lo;
    for (int i = 1; i <= kEquations; ++i) cur[i] = ref.starts[i - 1];
    // Returns the increments h * f for one stage, not the slopes. Equations go in rising order
    // because a typed one may read the slopes below it. Entries above e stay 0 and formulas there
    // are not evaluated.
    const auto slopes = [&](const State& v) {
        State k{}, f{};
        for (int i = 1; i <= ref.e; ++i) {
            f[i] = ref.builtIn ? (i == 1 ? Model1(v) : i == 2 ? Model2(v) : i == 3 ? v[2] : 0.0)
                               : system.formula[i - 1].eval(v, f);
            k[i] = h * f[i];
        }
        return k;
    };
    ref.steps.assign(1, cur);
    for (int n = 1; n <= ref.n; ++n) {
        // Starting from a copy of cur keeps the equations above e at their starting values in each
        // stage, since the loops below rewrite entries 1 to e alone.
        State s = cur;
        const State k1 = slopes(cur);
        // x at the middle of the step serves the second and third stages; s[0] is not changed
        // again until the fourth.
        s[0] = cur[0] + half;
        for (int i = 1; i <= ref.e; ++i) s[i] = cur[i] + 0.5 * k1[i];
        const State k2 = slopes(s);
        for (int i = 1; i <= ref.e; ++i) s[i] = cur[i] + 0.5 * k2[i];
        const State k3 = slopes(s);
        // The two rules for x can differ in the last bits. Over [0, 1] with 10 steps, adding 0.1
        // ten times ends at 0.9999999999999999, while a typed system's last step is set to 1
        // exactly.
        const double xEnd = ref.builtIn ? cur[0] + h : n == ref.n ? ref.hi : ref.lo + static_cast<double>(n) * h;
        s[0] = xEnd;
        for (int i = 1; i <= ref.e; ++i) s[i] = cur[i] + k3[i];
        const State k4 = slopes(s);
        // The fourth stage's x becomes the new state's x, so the state that is stored and the
        // slope that was evaluated belong to the same double.
        cur[0] = xEnd;
        for (int i = 1; i <= ref.e; ++i) cur[i] = cur[i] + (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]) / 6;
        ref.steps.push_back(cur);
    }
    ref.rows.clear();
    for (int row = 0; row <= ref.r; ++row) {
        // Rounds up to the first step at or past the row's share of the run. With n = 10 and r = 4
        // the rows are steps 0, 3, 5, 8 and 10. Row 0 is the starting state and row r is step n.
        const long long step = (static_cast<long long>(row) * ref.n + ref.r - 1) / ref.r; // ceil
        ref.rows.push_back(ref.steps[static_cast<std::size_t>(step)]);
    }
}

// Localised, so the result serves both as expected output and as text to type into a box, as
// GoodBoxes does with the upper limit.
std::string Format(double v) { return Loc(CGeneralFormat(v, 15)); }

// One line for each returned row, row 0 included, holding y2 and ended by a carriage return, the
// last line too. With one equation, y2 simply repeats its starting value.
QString MemoOf(const Reference& ref)
{
    std::string text;
    for (const State& row : ref.rows) text += Format(row[2]) + '\r';
    return QString::fromStdString(text);
}

// What Button1 is to do with these boxes and this system: run, or refuse
// with this message.
struct Outcome {
    bool succeeds = false;
    QString message;
};

// The order of the checks is part of the prediction, as inputs can be wrong in several ways while
// one message is shown: first the leftmost box that is no number, then a bad formula, then the
// rules on the counts and limits.
Outcome Predict(const std::array<std::string, 5>& boxes, const System& system, int badFormulaRow)
{
    std::array<double, 5> v{};
    for (int i = 0; i < 5; ++i) {
        if (!IsNumber(boxes[i])) return {false, QString::fromStdString("'" + boxes[i] + "' is not a valid floating point value.")};
        v[i] = Number(boxes[i]);
    }
    const double lo = v[0], hi = v[1];
    // Fractions are cut off towards zero, so "2.7" counts as 2. The 2000000000 steps that
    // Cancelled types still fit an int.
    const int n = static_cast<int>(std::trunc(v[2])), r = static_cast<int>(std::trunc(v[3])),
              e = static_cast<int>(std::trunc(v[4]));
    // A bad formula matters just when its equation takes part: with the bad one in row 4 and e =
    // 3, this test does not expect its message.
    if (!system.IsBuiltIn() && badFormulaRow >= 1 && badFormulaRow <= std::min(e, kEquations))
        return {false, QString::fromStdString(Y(badFormulaRow) + "': unknown name \"z\".")};
    // Each later test overwrites an earlier one, so the last that applies gives the message. With
    // n = 20 and r = 51 both limits on NumReturn are broken, and the expected text is the one
    // about 50. Reordering these lines changes the prediction.
    const char* refusal = nullptr;
    if (r <= 0) refusal = "NumReturn must be at least 1.";
    if (r > n) refusal = "NumReturn must not exceed NumIntervals.";
    if (e < 1) refusal = "NumEq must be at least 1.";
    if (lo == hi) refusal = "LowLimit and UpperLimit must differ.";
    if (e > kEquations) refusal = "NumEq must not exceed 10.";
    if (r > 50) refusal = "NumReturn must not exceed 50.";
    if (refusal) return {false, refusal};
    return {true, {}};
}

// Call it for inputs that Predict accepts. Number would record a failure for other text, and
// Integrate would divide by a zero count.
Reference ReferenceOf(const std::array<std::string, 5>& boxes, const System& system)
{
    Reference ref;
    ref.boxes = boxes;
    ref.lo = Number(boxes[0]);
    ref.hi = Number(boxes[1]);
    ref.n = static_cast<int>(std::trunc(Number(boxes[2])));
    ref.r = static_cast<int>(std::trunc(Number(boxes[3])));
    ref.e = static_cast<int>(std::trunc(Number(boxes[4])));
    ref.builtIn = system.IsBuiltIn();
    for (int i = 0; i < kEquations; ++i) {
        ref.formulaTexts.push_back(system.formula[i].text);
        ref.starts.push_back(Number(system.start[i]));
    }
    Integrate(ref, system);
    return ref;
}

// -- the walk -----------------------------------------------------------------------

// Acts on the progress dialog once it shows, from the run's own event processing.
class ProgressWatcher : public QObject {
public:
    // Installed on the application, the filter sees the events of all objects in the main thread,
    // so it can catch a dialog that does not exist yet when the watcher is made.
    explicit ProgressWatcher(std::function<void(QDialog*)> act) : act_(std::move(act)) { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }
    bool seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Testing seen_ first limits the action to the first showing. The object name tells the
        // progress dialog from the other widgets shown meanwhile.
        if (!seen_ && event->type() == QEvent::Show && watched->objectName() == "RunProgress") {
            seen_ = true;
            auto* dialog = static_cast<QDialog*>(watched);
            // Queued, so the action runs from the event loop after the Show event has been
            // delivered and not in the middle of it. With this object as context, the call is
            // dropped if the watcher is destroyed first.
            QMetaObject::invokeMethod(this, [this, dialog] { act_(dialog); }, Qt::QueuedConnection);
        }
        // Returning false lets the event go on to its receiver, so watching does not change what
        // the dialog does.
        return false;
    }

private:
    std::function<void(QDialog*)> act_;
    bool seen_ = false;
};

// Drives the real window and keeps a model of it beside it: the typed boxes and system, the last
// successful run, the estimate and the chosen axis. An action changes the window by mouse and keys
// and updates the model to match; Check then compares the two. An action that changes one without
// the other shows up as a failure in this or a later step.
class Walk {
public:
    explicit Walk(unsigned seed) : rng_(seed)
    {
        // Odd seeds start as the program does, the hidden tabs made after
        // the first frame; even ones with them made at once.
        form_ = std::make_unique<TForm1>(TForm1::kShowProgressAfterMs,
                                         seed % 2 ? TabContents::Later : TabContents::Now);
        form_->show();
        // Mouse and key events are sent to the widgets from here on, so the window has to be on
        // screen before the first step.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        system_ = System::BuiltIn();
        // The texts the boxes hold before anything is typed. None is a number, so a run at this
        // point would be refused with "'Edit1' is not a valid floating point value."
        boxes_ = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"};
    }

    // Runs `steps` actions; after each the window must show what it should.
    void Run(int steps)
    {
        // An ASSERT leaves just the function it stands in, so the loop has to ask for fatal
        // failures itself before it takes another step.
        for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i) {
            const std::string done = Step();
            // Logged before the check, so a failure's trace ends with the step that led to it and
            // the whole list can be followed again.
            log_ << "#" << i + 1 << " " << done << "\n";
            if (qEnvironmentVariableIsSet("STATE_LOG")) std::fprintf(stderr, "#%d %s\n", i + 1, done.c_str());
            Settle();
            SCOPED_TRACE("after these steps:\n" + log_.str());
            // Counting covers EXPECT failures as well, which HasFatalFailure does not report.
            const int failuresBefore = Failures();
            Check();
            if (Failures() > failuresBefore) return; // the first wrong state says the most
        }
    }

private:
    static int Failures()
    {
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int n = 0;
        for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed();
        return n;
    }

    // Both ends are included, so Pick(0, 3) == 0 is a chance of one in four. All choices of the
    // walk draw from the one generator, so an added or removed draw changes every later step of a
    // seed.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The list must not be empty, as the upper end would be -1. The result refers into the list,
    // which therefore has to outlive its use.
    template <class T>
    const T& OneOf(const std::vector<T>& items) { return items[static_cast<std::size_t>(Pick(0, int(items.size()) - 1))]; }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // processEvents does not by itself carry out deleteLater, so those deletions are sent
            // explicitly. Several rounds are made because handling one event can post others.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QLineEdit* Box(int i) const
    {
        QLineEdit* edits[] = {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit4, form_->Edit5};
        return edits[i];
    }

    static void Retype(QLineEdit* edit, const std::string& text)
    {
        // Typed by key events and not with setText, so the box goes through what a user's typing
        // sets off. Delete clears the selected old text first.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }

    void TypeBoxes(const std::array<std::string, 5>& texts)
    {
        // A box that already holds its text is still retyped one time in four, so typing the same
        // value again is also walked.
        for (int i = 0; i < 5; ++i)
            if (Box(i)->text().toStdString() != texts[i] || Pick(0, 3) == 0) Retype(Box(i), texts[i]);
        // boxes_ is what Predict and BoxesDiffer read, so it has to follow the window at once;
        // text typed past this method would leave the model behind.
        boxes_ = texts;
    }

    void ShowTab(int index)
    {
        // Tab 0 is the plot, 1 the table and 2 the equations. Actions on a page's controls bring
        // it to the front first, because the mouse and key events are meant for visible widgets.
        QTabBar* bar = form_->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        EXPECT_EQ(form_->Views->currentIndex(), index);
    }
    bool InFront(QWidget* page) const { return form_->Views->currentWidget() == page; }
    QWidget* PlotPage() const { return form_->Views->widget(0); }

    // Good inputs: an interval (sometimes backwards), steps, rows and equations.
    std::array<std::string, 5> GoodBoxes()
    {
        static const std::vector<std::string> lows{"0", "-1", "0.5", "1", "-2.5"};
        static const std::vector<std::string> lengths{"0.5", "1", "2", "3"};
        static const std::vector<int> steps{1, 2, 3, 4, 5, 7, 8, 10, 16, 25, 50, 100, 128, 250, 1000};
        // Now and then as many steps as the plot keeps whole, or more.
        static const std::vector<int> many{4096, 16384, 16385, 20000};
        const std::string lo = Loc(OneOf(lows));
        // One interval in six runs backwards. No length is zero, so the two limits differ and the
        // run is not refused for that.
        const double length = Number(Loc(OneOf(lengths))) * (Pick(0, 5) == 0 ? -1 : 1);
        // The limit is a multiple of 0.5 for all the listed values, so it is written and read back
        // without rounding: from -2.5 with length 0.5 it is -2.
        const std::string hi = Format(Number(lo) + length);
        // (Rarely and with few curves: drawing them is most of the walk's time.)
        const bool longRun = Pick(0, 29) == 0;
        const int n = longRun ? OneOf(many) : OneOf(steps);
        // Stays within both limits on rows, the number of steps and 50, whichever is lower.
        const int r = Pick(1, std::min(n, 50));
        // The built-in model mostly gets the one to three equations it has; one time in four more
        // may be asked for, whose values then stay at their starting values because their slopes
        // are 0.
        const int e = longRun ? Pick(1, 2)
                      : system_.IsBuiltIn() && Pick(0, 3) > 0 ? Pick(1, 3)
                                                              : Pick(1, kEquations);
        return {lo, hi, std::to_string(n), std::to_string(r), std::to_string(e)};
    }

    // Clicks Button1 and checks the outcome against the prediction; returns
    // what happened.
    std::string ClickRun(const char* what)
    {
        // Predicted from the model before the click, so nothing the window does can influence the
        // expectation.
        const Outcome expected = Predict(boxes_, system_, badFormulaRow_);
        // Has to exist before the click, since a modal error box would otherwise keep the click
        // from returning. Two answers are ready although one box at most is expected; the number
        // seen is checked afterwards.
        DialogAnswerer answers({"OK", "OK"});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        Settle();
        const QList<SeenDialog> seen = answers.seen();
        std::string done = std::string(what) + " [" + Join(boxes_) + "] " + SystemText();
        if (expected.succeeds) {
            EXPECT_TRUE(seen.isEmpty()) << done << ": " << (seen.isEmpty() ? "" : seen[0].text.toStdString());
            // Replaced just here, after a run that should succeed. Refused, faulted and cancelled
            // runs leave it alone, and so Check demands that the memo, table and plot still show
            // the older run.
            last_ = ReferenceOf(boxes_, system_);
            estimate_.reset();
            // Engaged, not absent: from now on Check compares the estimate's label, and a new run
            // is expected to have cleared the text of the previous one.
            estimate_ = QString();
            // With fewer equations the chosen axis may be gone, and the choice falls back to x:
            // after y5 was chosen, a run with e = 3 sets the axis to 0, while y2 would have been
            // kept.
            if (axis_ > last_->e) axis_ = 0;
            return done + ": ran";
        }
        ExpectErrorBox(seen, expected.message, done);
        return done + ": refused, " + expected.message.toStdString();
    }

    void ExpectErrorBox(const QList<SeenDialog>& seen, const QString& text, const std::string& done)
    {
        // Asserted, because the lines below read seen[0]. The method returns void for that reason,
        // and its caller goes on after a failure here.
        ASSERT_EQ(seen.size(), 1) << done << ": expected the box " << text.toStdString();
        EXPECT_EQ(seen[0].title, "odesolve");
        EXPECT_EQ(seen[0].icon, DialogIcon::Error);
        EXPECT_EQ(seen[0].text, text) << done;
        EXPECT_EQ(seen[0].buttons, QStringList{"OK"});
    }

    static std::string Join(const std::array<std::string, 5>& boxes)
    {
        std::string s;
        for (const std::string& b : boxes) s += (s.empty() ? "" : ", ") + b;
        return s;
    }
    std::string SystemText() const
    {
        // Stricter than IsBuiltIn: the short name is used just when the starting values are the
        // text "0" as well, so the log does not hide typed ones.
        if (system_.IsBuiltIn() && std::all_of(system_.start.begin(), system_.start.end(),
                                               [](const std::string& s) { return s == "0"; }))
            return "(built-in model)";
        std::string s = "(";
        for (int i = 0; i < kEquations; ++i)
            s += (i ? "; " : "") + Y(i + 1) + "' = " + system_.formula[i].text + ", " + system_.start[i];
        return s + ")";
    }

    // One action, chosen by the seed; returns what it did.
    std::string Step()
    {
        // Pairs of action and weight; the weights sum to 104. A roll of 20 passes action 0 by
        // subtracting 14, and the 6 left is below 7, so action 1 is taken. Changing a weight
        // changes what each seed walks.
        const std::vector<std::pair<int, int>> weights{{0, 14}, {1, 7}, {2, 18}, {3, 14}, {4, 7}, {5, 4},
                                                       {6, 3}, {7, 5}, {8, 7}, {9, 4}, {10, 6}, {11, 11}, {12, 4}};
        int total = 0;
        for (auto [_, w] : weights) total += w;
        int roll = Pick(0, total - 1), action = 0;
        for (auto [a, w] : weights) {
            if (roll < w) {
                action = a;
                break;
            }
            roll -= w;
        }
        // Action 11 has no case of its own and reaches zooming and panning through the default.
        switch (action) {
        case 0: return FrontView();
        case 1: return Resize();
        case 2: TypeBoxes(GoodBoxes()); return ClickRun("run");
        case 3: return CountUpOrDown();
        case 4: return Refused();
        case 5: return Fault();
        case 6: return Cancelled();
        case 7: return CheckAccuracy();
        case 8: return TypeSystem();
        case 9: return BuiltInModel();
        case 10: return HorizontalAxis();
        case 12: return CopyAndPasteSystem();
        default: return ZoomOrPan();
        }
    }

    std::string FrontView()
    {
        const int tab = Pick(0, 2);
        ShowTab(tab);
        return "front: " + form_->Views->tabText(tab).toStdString();
    }

    std::string Resize()
    {
        // Back to a normal window first, so that the size asked for below can be compared with the
        // size the window takes.
        if (form_->isMaximized()) {
            form_->showNormal();
            Settle();
        }
        const QSize least = form_->minimumSize();
        QSize size;
        switch (Pick(0, 4)) {
        // Far below the minimum on purpose: the window must come out at its minimum size, which
        // expandedTo gives as the expected value.
        case 0: size = QSize(1, 1); break;
        case 1: size = QSize(1600, 1200); break;
        case 2:
            form_->showMaximized();
            Settle();
            EXPECT_TRUE(form_->isMaximized());
            return "maximised";
        default: size = QSize(Pick(least.width(), 1600), Pick(least.height(), 1200));
        }
        form_->resize(size);
        Settle();
        EXPECT_EQ(form_->size(), size.expandedTo(least));
        return "size " + std::to_string(size.width()) + "x" + std::to_string(size.height());
    }

    std::string CountUpOrDown()
    {
        std::array<std::string, 5> boxes = boxes_;
        // Before the first run the boxes may still hold their initial names, and one changed count
        // would not make a run of them.
        if (!last_ && !IsNumber(boxes[0])) boxes = GoodBoxes();
        const int which = Pick(2, 4);
        // Text that is no number, such as the "two" Refused may leave behind, counts as 1.
        const std::string before = IsNumber(boxes[which]) ? boxes[which] : "1";
        const int value = static_cast<int>(Number(before));
        int next = value;
        switch (Pick(0, 3)) {
        case 0: next = value + 1; break;
        case 1: next = value - 1; break;
        case 2: next = value * 2; break;
        // Halving drops the fraction, so 1 becomes 0 and the run is refused. Halving the steps may
        // also bring them below the rows.
        default: next = value / 2; break;
        }
        // The three ranges reach a little past what a run accepts, down to -1 and up to 60 rows or
        // 12 equations, so both sides of each limit are met, while 20000 steps keeps the test's
        // own integration short.
        if (which == 2) next = std::clamp(next, -1, 20000);
        if (which == 3) next = std::clamp(next, -1, 60);
        if (which == 4) next = std::clamp(next, -1, 12);
        boxes[which] = std::to_string(next);
        TypeBoxes(boxes);
        static const char* const names[] = {"", "", "NumIntervals", "NumReturn", "NumEq"};
        return ClickRun((std::string(names[which]) + " " + before + " -> " + boxes[which] + ",").c_str());
    }

    // One thing wrong in otherwise good inputs; then the good ones back.
    std::string Refused()
    {
        // Starts from inputs that ran, so that the change made below is what gets the run refused.
        std::array<std::string, 5> good = last_ ? last_->boxes : GoodBoxes();
        std::array<std::string, 5> boxes = good;
        std::string done;
        switch (Pick(0, 7)) {
        case 0: boxes[3] = "0"; break;
        // With 8 steps this asks for 9 rows and is refused for exceeding NumIntervals. With 100
        // steps it asks for 101, and Predict's later rule about 50 supplies the message instead.
        case 1: boxes[3] = std::to_string(static_cast<int>(Number(boxes[2])) + 1); break;
        case 2: boxes[4] = "0"; break;
        case 3: boxes[1] = boxes[0]; break;
        case 4: boxes[4] = "11"; break;
        // Both counts are set, so 51 rows stay below the 100 steps and the limit of 50 is the one
        // rule on NumReturn that is broken.
        case 5: boxes[2] = "100"; boxes[3] = "51"; break;
        case 6: boxes[static_cast<std::size_t>(Pick(0, 4))] = "two"; break;
        default: {
            // The bad formula must stand in a row that takes part in the run, so the row is drawn
            // from 1 to e.
            const int e = std::clamp(static_cast<int>(Number(boxes[4])), 1, kEquations);
            badFormulaRow_ = Pick(1, e);
            ShowTab(2);
            TypeEquation(badFormulaRow_, "y1 + z", system_.start[badFormulaRow_ - 1]);
            // Copied before the entry is overwritten, as the text has to be typed back and the
            // function restored after the refusal.
            const Formula kept = system_.formula[badFormulaRow_ - 1];
            system_.formula[badFormulaRow_ - 1] = {"y1 + z", nullptr};
            TypeBoxes(boxes);
            // The message is predicted from badFormulaRow_, so it has to stay set until the click
            // has been checked, and is cleared after the old formula is back.
            done = ClickRun("a bad formula,");
            // Put right again, as the user would.
            TypeEquation(badFormulaRow_, kept.text, system_.start[badFormulaRow_ - 1]);
            system_.formula[badFormulaRow_ - 1] = kept;
            badFormulaRow_ = 0;
            return done;
        }
        }
        TypeBoxes(boxes);
        done = ClickRun("refused");
        // Half the time the wrong inputs stay, so later actions such as the accuracy check or
        // copying the system meet boxes that do not run.
        if (Pick(0, 1)) TypeBoxes(good);
        return done;
    }

    // y1' = 1/(x - 1) over [0, 2] meets x = 1 at a stage; or the model's
    // second stage overflows over [0, 1e300].
    std::string Fault()
    {
        const std::array<std::string, 5> kept = boxes_;
        if (system_.IsBuiltIn() && Pick(0, 1)) {
            // One step of h = 1e300. From zero starting values y1's first slope is 0.1125, so the
            // second stage has y1 = 5.625e298 and a slope of about -4.7e298; times h that is far
            // beyond the largest double.
            TypeBoxes({"0", "1e300", "1", "1", "3"});
            const std::string done = ExpectFault("Floating point overflow.");
            TypeBoxes(kept);
            return done;
        }
        // 1, 2, 4, 8 or 16 steps. A power of two makes x = 1 come out exactly: with one step it is
        // the midpoint stage, with 16 the step is 0.125 and eight of them reach it. Other counts
        // could miss 1 by a rounding and give no division by zero.
        const int n = 1 << Pick(0, 4);
        const std::string e = std::to_string(Pick(1, kEquations));
        ShowTab(2);
        const Formula keptFormula = system_.formula[0];
        TypeEquation(1, "1/(x-1)", system_.start[0]);
        // Without a function to evaluate, since no reference is built for this run. The changed
        // text also keeps IsBuiltIn from taking the system for the model.
        system_.formula[0] = {"1/(x-1)", nullptr};
        TypeBoxes({"0", "2", std::to_string(n), std::to_string(Pick(1, n)), e});
        std::string done = ExpectFault("y1' at x = 1: Floating point division by zero.");
        TypeEquation(1, keptFormula.text, system_.start[0]);
        system_.formula[0] = keptFormula;
        // The fault's boxes stay half the time. With the old formula restored they no longer
        // divide by zero at x = 1 on that account.
        if (Pick(0, 1)) TypeBoxes(kept);
        return done;
    }

    // Touches neither last_ nor estimate_, so the check after this step requires a faulted run to
    // leave the earlier results in place.
    std::string ExpectFault(const QString& message)
    {
        DialogAnswerer answers({"OK"});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        Settle();
        const std::string done = "fault [" + Join(boxes_) + "] " + SystemText();
        ExpectErrorBox(answers.seen(), message, done);
        return done;
    }

    // A long run, its progress dialog cancelled from a timer.
    std::string Cancelled()
    {
        const std::array<std::string, 5> kept = boxes_;
        std::array<std::string, 5> boxes = last_ ? last_->boxes : GoodBoxes();
        // Enough steps that the progress dialog has time to appear, with 50 rows, the most a run
        // accepts. The test does not integrate this run itself.
        boxes[2] = "2000000000";
        boxes[3] = "50";
        TypeBoxes(boxes);
        const int delay = Pick(0, 40);
        // Made before the click, which does not return until the run has ended. The delay of 0 to
        // 40 ms moves the cancellation to different moments of the run.
        ProgressWatcher watcher([delay](QDialog* dialog) {
            // The dialog is the timer's context, so if it is destroyed before the delay is over,
            // the lambda is not called with a dangling pointer.
            QTimer::singleShot(delay, dialog, [dialog] {
                if (auto* cancel = dialog->findChild<QPushButton*>("cancel")) QTest::mouseClick(cancel, Qt::LeftButton);
            });
        });
        DialogAnswerer answers({"OK"});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        Settle();
        const std::string done = "cancelled after " + std::to_string(delay) + " ms [" + Join(boxes_) + "]";
        EXPECT_TRUE(watcher.seen()) << done;
        const Outcome expected = Predict(boxes_, system_, 0);
        if (expected.succeeds) {
            EXPECT_TRUE(answers.seen().isEmpty()) << done;
        } else {
            ExpectErrorBox(answers.seen(), expected.message, done);
        }
        // The old inputs go back and last_ is unchanged, so after a cancelled run the window must
        // look as it did before.
        TypeBoxes(kept);
        return done;
    }

    std::string CheckAccuracy()
    {
        ShowTab(1);
        DialogAnswerer answers({"OK"});
        QTest::mouseClick(form_->Table->CheckAccuracy, Qt::LeftButton);
        Settle();
        EXPECT_TRUE(answers.seen().isEmpty()) << (answers.seen().isEmpty() ? "" : answers.seen()[0].text.toStdString());
        // Before the first success the button is disabled, which CheckTable verifies; the click
        // then does nothing and there is no estimate to read.
        if (!last_) return "check accuracy before a run";
        const QString text = form_->Table->Estimate->text();
        // In a comma locale the limits are separated by ";" because "," is already their decimal
        // separator: "[0,5; 2]" against "[0.5, 2]".
        const std::string forRun = "For the last run: " + std::to_string(last_->n) + " steps over ["
                                   + Format(last_->lo) + (gSep == "," ? "; " : ", ") + Format(last_->hi) + "].\n";
        const bool differ = BoxesDiffer();
        const std::string ending = forRun + (differ ? "The boxes now differ from that run.\n" : "");
        EXPECT_TRUE(text.startsWith("Estimated error of the last row")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromStdString(ending))) << text.toStdString() << "\nnot ending in\n" << ending;
        for (int i = 1; i <= last_->e; ++i) EXPECT_TRUE(text.contains(QString::fromStdString("\n" + Y(i) + ": ")));
        // Held from now on: Check compares the label with this text after each step until another
        // successful run clears it or a new accuracy check replaces it. Typing in the boxes alone
        // must not alter it.
        estimate_ = text;
        return std::string("check accuracy") + (differ ? " (the boxes differ)" : "");
    }

    // Whether the boxes read as other inputs than the last run's.
    bool BoxesDiffer() const
    {
        // Needs last_ to be set. A box that is no number counts as different, and Number is then
        // not asked to read it.
        for (int i = 0; i < 5; ++i)
            if (!IsNumber(boxes_[i])) return true;
        // Compares bits, so 0 and -0 differ here although == would call them equal.
        const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        if (!same(Number(boxes_[0]), last_->lo) || !same(Number(boxes_[1]), last_->hi)) return true;
        // The counts compare as the run reads them, truncated, so "10.5" steps would equal a run
        // of 10.
        if (std::trunc(Number(boxes_[2])) != last_->n || std::trunc(Number(boxes_[3])) != last_->r
            || std::trunc(Number(boxes_[4])) != last_->e)
            return true;
        for (int i = 0; i < kEquations; ++i)
            if (!same(Number(system_.start[i]), last_->starts[i]) || system_.formula[i].text != last_->formulaTexts[i])
                return true;
        return false;
    }

    // Rows count from 1. Changes the window alone; the caller sets system_ to match, before or
    // after the call.
    void TypeEquation(int row, const std::string& formula, const std::string& start)
    {
        EquationsPanel* panel = form_->Equations;
        QLineEdit* f = panel->Formula[static_cast<std::size_t>(row - 1)];
        QLineEdit* s = panel->StartingValue[static_cast<std::size_t>(row - 1)];
        // The panel scrolls, and a row outside its view would not be reachable for the typing that
        // follows.
        panel->ensureWidgetVisible(f);
        if (f->text().toStdString() != formula) Retype(f, formula);
        if (s->text().toStdString() != start) Retype(s, start);
    }

    // A new system for the first rows, or for all ten; sometimes starting values.
    std::string TypeSystem()
    {
        ShowTab(2);
        static const std::vector<std::string> starts{"0", "1", "-1", "0.5", "2", "0.25"};
        // Either all ten rows or the first one to four. In the second case the later rows keep
        // what they held, so systems mix old and new formulas.
        const int rows = Pick(0, 1) ? kEquations : Pick(1, 4);
        for (int row = 1; row <= rows; ++row) {
            system_.formula[row - 1] = RandomFormula(row, rng_);
            if (Pick(0, 2) == 0) system_.start[row - 1] = Loc(OneOf(starts));
            TypeEquation(row, system_.formula[row - 1].text, system_.start[row - 1]);
        }
        std::string done = "typed " + SystemText();
        // Without a run the boxes now describe a system other than the last run's, and the results
        // on show must still be the old ones.
        if (Pick(0, 1)) done += "; " + ClickRun("run");
        return done;
    }

    std::string BuiltInModel()
    {
        ShowTab(2);
        form_->Equations->ensureWidgetVisible(form_->Equations->BuiltIn);
        QTest::mouseClick(form_->Equations->BuiltIn, Qt::LeftButton);
        // BuiltIn sets the ten starting values to "0" as well, so the button is expected to reset
        // those boxes along with the formulas.
        system_ = System::BuiltIn();
        std::string done = "built-in model";
        if (Pick(0, 1)) done += "; " + ClickRun("run");
        return done;
    }

    // What the window's boxes hold, each one's text: the five inputs, the
    // formulas, the starting values, the plot's axis.
    std::vector<QString> AllBoxes() const
    {
        std::vector<QString> texts;
        for (QLineEdit* e : {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit4, form_->Edit5})
            texts.push_back(e->text());
        for (int i = 0; i < kEquations; ++i) {
            texts.push_back(form_->Equations->Formula[static_cast<std::size_t>(i)]->text());
            texts.push_back(form_->Equations->StartingValue[static_cast<std::size_t>(i)]->text());
        }
        texts.push_back(form_->Chart->HorizontalAxis->currentText());
        return texts;
    }

    // "Copy system" and straight back with "Paste system": whether the text
    // is taken or refused (boxes that read as no run), every box stays.
    std::string CopyAndPasteSystem()
    {
        ShowTab(2);
        // Taken just before copying. The model is not touched by this action, so equal texts
        // before and after also keep it in step with the window.
        const std::vector<QString> before = AllBoxes();
        form_->Equations->ensureWidgetVisible(form_->Equations->CopySystem);
        QTest::mouseClick(form_->Equations->CopySystem, Qt::LeftButton);
        DialogAnswerer answers({"OK"});
        QTest::mouseClick(form_->Equations->PasteSystem, Qt::LeftButton);
        Settle();
        const bool refused = !answers.seen().isEmpty();
        const std::string done = std::string("copy and paste the system") + (refused ? " (refused)" : "");
        if (refused) {
            EXPECT_EQ(answers.seen()[0].icon, DialogIcon::Error) << done;
            EXPECT_TRUE(answers.seen()[0].text.startsWith("Line ")) << done << ": " << answers.seen()[0].text.toStdString();
        }
        EXPECT_EQ(AllBoxes(), before) << done;
        return done;
    }

    std::string HorizontalAxis()
    {
        ShowTab(0);
        QComboBox* choice = form_->Chart->HorizontalAxis;
        choice->setFocus();
        const int count = choice->count();
        const int moves = Pick(1, 3);
        const bool down = Pick(0, 1);
        // The choice is moved by arrow keys and not set directly, so each entry on the way is
        // selected in turn.
        for (int i = 0; i < moves; ++i) QTest::keyClick(choice, down ? Qt::Key_Down : Qt::Key_Up);
        axis_ = std::clamp(axis_ + (down ? moves : -moves), 0, count - 1);
        return "horizontal axis " + std::string(down ? "down " : "up ") + std::to_string(moves);
    }

    std::string ZoomOrPan()
    {
        ShowTab(0);
        // The walk keeps no model of the view. CheckPlot asks the chart whether the whole run is
        // in view and leaves out the checks that hold just then.
        SolutionChart* chart = form_->Chart;
        QWidget* port = chart->viewport();
        const QPoint at(Pick(0, port->width() - 1), Pick(0, port->height() - 1));
        switch (Pick(0, 4)) {
        case 0: {
            // One notch of a usual mouse wheel is 120, so this turns it one to three notches
            // either way.
            const int delta = (Pick(0, 1) ? 120 : -120) * Pick(1, 3);
            QWheelEvent wheel(at, port->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(port, &wheel);
            return "wheel " + std::to_string(delta) + " at " + std::to_string(at.x()) + "," + std::to_string(at.y());
        }
        case 1: {
            const QPoint to(Pick(0, port->width() - 1), Pick(0, port->height() - 1));
            QTest::mousePress(port, Qt::LeftButton, {}, at);
            // A stop halfway gives the drag more than one move event, as a real one would have.
            QTest::mouseMove(port, (at + to) / 2);
            QTest::mouseMove(port, to);
            QTest::mouseRelease(port, Qt::LeftButton, {}, to);
            return "drag " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " to " + std::to_string(to.x())
                   + "," + std::to_string(to.y());
        }
        case 2: QTest::mouseDClick(port, Qt::LeftButton, {}, at); return "double click";
        default: {
            static const std::vector<std::pair<Qt::Key, const char*>> keys{
                {Qt::Key_Plus, "+"},     {Qt::Key_Minus, "-"}, {Qt::Key_Left, "Left"}, {Qt::Key_Right, "Right"},
                {Qt::Key_Up, "Up"},      {Qt::Key_Down, "Down"}, {Qt::Key_Home, "Home"}, {Qt::Key_Equal, "="}};
            chart->setFocus();
            std::string done = "keys";
            for (int i = Pick(1, 6); i > 0; --i) {
                const auto& [key, name] = OneOf(keys);
                QTest::keyClick(chart, key);
                done += std::string(" ") + name;
            }
            return done;
        }
        }
    }

    // -- the checks ---------------------------------------------------------------

    void Check()
    {
        // The later checks read widgets inside the window, so nothing more is checked if it is
        // gone. The next two lines make sure that no run and no modal dialog is left over from the
        // step.
        ASSERT_TRUE(form_->isVisible());
        EXPECT_FALSE(form_->Running());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        CheckPlacement();
        CheckMemo();
        CheckTable();
        CheckPlot();
        // Not set until a run has succeeded, so the label's initial text is not judged.
        if (estimate_) {
            EXPECT_EQ(form_->Table->Estimate->text(), *estimate_);
        }
    }

    void CheckPlacement()
    {
        const QSize least = form_->minimumSize();
        EXPECT_GE(form_->width(), least.width());
        EXPECT_GE(form_->height(), least.height());
        const int extraWidth = form_->width() - least.width(), extraHeight = form_->height() - least.height();
        // Memo1 takes half the extra width, rounded down, and all the extra height. In a window
        // 101 pixels wider than its minimum it is 185 + 50 = 235 wide.
        EXPECT_EQ(form_->Memo1->geometry(), QRect(96, 224, 185 + extraWidth / 2, 89 + extraHeight));
        const QRect views = form_->Views->geometry();
        EXPECT_GE(views.left(), form_->Memo1->geometry().right() + 8);
        // QRect's right and bottom name the last pixel inside, so - 9 leaves a margin of 8: in a
        // window 800 wide the last column is 791 and 792 to 799 stay free.
        EXPECT_EQ(views.right(), form_->width() - 9);
        EXPECT_EQ(views.bottom(), form_->height() - 9);
    }

    void CheckMemo()
    {
        if (!last_) {
            EXPECT_EQ(form_->Memo1->Text(), "Memo1");
            return;
        }
        EXPECT_EQ(form_->Memo1->Text(), MemoOf(*last_));
    }

    void CheckTable()
    {
        QTableView* grid = form_->Table->Grid;
        const QAbstractItemModel* model = grid->model();
        if (!last_) {
            EXPECT_EQ(model->rowCount(), 0);
            EXPECT_FALSE(form_->Table->CheckAccuracy->isEnabled());
            return;
        }
        // One row more than NumReturn, for the starting state, and one column more than NumEq, for
        // x. Asserted because the loops below index by these counts.
        ASSERT_EQ(model->rowCount(), last_->r + 1);
        ASSERT_EQ(model->columnCount(), last_->e + 1);
        for (int c = 0; c <= last_->e; ++c)
            EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), c == 0 ? "x" : QString::fromStdString(Y(c)));
        // Each cell's whole value: as the memo writes it, or in digits enough
        // to read back the very double.
        for (int r = 0; r <= last_->r; ++r)
            for (int c = 0; c <= last_->e; ++c) {
                const std::string cell = model->index(r, c).data().toString().toStdString();
                const double value = last_->rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                // A cell may hold the memo's form, which can lose the last bits, or a text that
                // reads back to exactly the same double. IsNumber comes first so that odd text
                // fails this assertion and not the one in Number.
                ASSERT_TRUE(cell == Format(value) || (IsNumber(cell) && Number(cell) == value))
                    << "row " << r << ", column " << c << ": " << cell << " for " << Format(value);
            }
        EXPECT_TRUE(form_->Table->CheckAccuracy->isEnabled());
        if (InFront(form_->Table)) CheckNoCellCut();
    }

    // Each cell in view, painted by the grid's delegate, against its shown
    // text painted right-aligned in room to spare: the same pixels unless
    // the cell was cut.
    void CheckNoCellCut()
    {
        QTableView* grid = form_->Table->Grid;
        QStyledItemDelegate plain;
        // A model of one cell, reused for each comparison. setItem takes ownership of the new item
        // and deletes the one it replaces.
        QStandardItemModel plainModel(1, 1);
        const QRect port = grid->viewport()->rect();
        // Both delegates paint through the same option and font into an image of their own, so a
        // difference between two images comes from the text and the room it had, not from the
        // surroundings.
        const auto paint = [&](QAbstractItemDelegate* delegate, const QModelIndex& index, QSize size) {
            QStyleOptionViewItem option;
            option.initFrom(grid->viewport());
            // The text alone: a focus frame round the whole rect would differ when cropped.
            option.state &= ~QStyle::State_HasFocus;
            option.widget = grid;
            option.font = grid->font();
            option.fontMetrics = grid->fontMetrics();
            option.rect = QRect(QPoint(0, 0), size);
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            delegate->paint(&painter, option, index);
            return image;
        };
        // Extra room on the left of the reference image. As the text is right-aligned, a cell 60
        // wide is compared with columns 400 to 459 of an image 460 wide; a text 70 wide would be
        // shortened in the cell but whole in the reference.
        const int spare = 400;
        int cut = 0;
        std::string first;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex index = grid->model()->index(r, c);
                const QRect cell = grid->visualRect(index);
                // Cells scrolled wholly out of view or without any size have nothing painted to
                // compare.
                if (!cell.intersects(port) || cell.isEmpty()) continue;
                const QString shown = form_->Table->ShownText(r, c);
                auto* item = new QStandardItem(shown);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                plainModel.setItem(0, 0, item);
                const QImage painted = paint(grid->itemDelegate(), index, cell.size());
                const QImage roomy = paint(&plain, plainModel.index(0, 0), cell.size() + QSize(spare, 0));
                if (painted != roomy.copy(spare, 0, cell.width(), cell.height())) {
                    // Counts all the cut cells but describes the first alone, which keeps the
                    // message short for a large table.
                    if (cut++ == 0)
                        first = "row " + std::to_string(r) + ", column " + std::to_string(c) + " \"" + shown.toStdString()
                                + "\" in " + std::to_string(cell.width()) + " px";
                }
            }
        EXPECT_EQ(cut, 0) << "cells cut, the first " << first << "; grid " << port.width() << " px wide, columns "
                          << ColumnWidths();
    }

    std::string ColumnWidths() const
    {
        std::string s;
        for (int c = 0; c < form_->Table->Grid->model()->columnCount(); ++c)
            s += (c ? " " : "") + std::to_string(form_->Table->Grid->columnWidth(c));
        return s;
    }

    static QList<QLineSeries*> Curves(const SolutionChart* chart)
    {
        // QScatterSeries does not derive from QLineSeries, so the marks are left out. The chart's
        // order is kept, as CheckPlot pairs curves, marks and equations by position.
        QList<QLineSeries*> out;
        for (QAbstractSeries* s : chart->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s)) out << line;
        return out;
    }
    static QList<QScatterSeries*> Marks(const SolutionChart* chart)
    {
        QList<QScatterSeries*> out;
        for (QAbstractSeries* s : chart->chart()->series())
            if (auto* marks = qobject_cast<QScatterSeries*>(s)) out << marks;
        return out;
    }

    void CheckPlot()
    {
        SolutionChart* chart = form_->Chart;
        QComboBox* choice = chart->HorizontalAxis;
        const QList<QLineSeries*> curves = Curves(chart);
        if (!last_) {
            EXPECT_TRUE(curves.isEmpty());
            return;
        }
        const Reference& ref = *last_;
        ASSERT_EQ(choice->count(), ref.e + 1);
        // Entry 0 of the choice is x and entry i is y_i, so the index can be compared with axis_
        // directly.
        ASSERT_EQ(choice->currentIndex(), axis_);
        // The equations that have a curve: all but the one on the horizontal axis. With e = 3 and
        // y2 on the axis these are 1 and 3, so curve 1 belongs to y3.
        std::vector<int> shown;
        for (int i = 1; i <= ref.e; ++i)
            if (i != axis_) shown.push_back(i);
        ASSERT_EQ(curves.size(), static_cast<qsizetype>(shown.size()));
        const QList<QScatterSeries*> marks = Marks(chart);
        const bool whole = chart->CurrentView() == SolutionChart::View{};
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const int i = shown[k];
            QLineSeries* curve = curves[static_cast<qsizetype>(k)];
            const QString name = curve->name();
            EXPECT_TRUE(name == QString::fromStdString(Y(i)) || name == QString::fromStdString(Y(i) + " (right)"))
                << name.toStdString();
            // Through every step, when the run kept every step.
            double hLo = INFINITY, hHi = -INFINITY, vLo = INFINITY, vHi = -INFINITY;
            for (const State& s : ref.steps) {
                hLo = std::min(hLo, s[axis_]), hHi = std::max(hHi, s[axis_]);
                vLo = std::min(vLo, s[i]), vHi = std::max(vHi, s[i]);
            }
            // Relative to the curve's range or its largest value, whichever is greater: for x from
            // 0 to 2 the tolerance is 2e-9. The 1e-300 keeps the scale above zero for a curve that
            // is zero throughout.
            const double hTol = 1e-9 * std::max({hHi - hLo, std::abs(hLo), std::abs(hHi), 1e-300});
            const double vTol = 1e-9 * std::max({vHi - vLo, std::abs(vLo), std::abs(vHi), 1e-300});
            const auto near = [&](QPointF p, const State& s) {
                return std::abs(p.x() - s[axis_]) <= hTol && std::abs(p.y() - s[i]) <= vTol;
            };
            // Longer runs are not compared step by step here; their marks, axis limits and
            // painting are still checked below.
            if (ref.n <= 16384) {
                // A short curve against a y is a series, a longer one the
                // chart paints from the plot's own points; against x the
                // plot's points are every step, the series what the view shows.
                std::vector<QPointF> points;
                const bool painted = axis_ != 0 && static_cast<std::size_t>(ref.n) + 1 > SolutionChart::kSeriesPoints;
                if (axis_ == 0 || painted) {
                    if (painted) {
                        // Such a curve is painted from the plot's own points, so points in its
                        // series would draw it a second time.
                        EXPECT_EQ(curve->count(), 0) << name.toStdString();
                    }
                    ASSERT_LT(k, chart->Plot().curves.size());
                    for (const auto& [u, v] : chart->Plot().curves[k].points) points.emplace_back(u, v);
                } else {
                    for (int n = 0; n < curve->count(); ++n) points.push_back(curve->at(n));
                }
                if (axis_ == 0) {
                    // Steps, in step order.
                    std::size_t at = 0;
                    // The search moves forward only, so points that are steps but come in the
                    // wrong order fail too. The index is not advanced after a match, so two equal
                    // points in a row may match one step.
                    for (const QPointF& p : curve->points()) {
                        while (at <= static_cast<std::size_t>(ref.n) && !near(p, ref.steps[at])) ++at;
                        ASSERT_LE(at, static_cast<std::size_t>(ref.n))
                            << name.toStdString() << ": (" << p.x() << ", " << p.y() << ") is no step, or out of order";
                    }
                }
                ASSERT_EQ(points.size(), static_cast<std::size_t>(ref.n) + 1) << name.toStdString();
                for (int n = 0; n <= ref.n; ++n)
                    ASSERT_TRUE(near(points[static_cast<std::size_t>(n)], ref.steps[static_cast<std::size_t>(n)]))
                        << name.toStdString() << " at step " << n << ": (" << points[static_cast<std::size_t>(n)].x()
                        << ", " << points[static_cast<std::size_t>(n)].y() << ") for ("
                        << ref.steps[static_cast<std::size_t>(n)][axis_] << ", "
                        << ref.steps[static_cast<std::size_t>(n)][i] << ")";
            }
            // Marks are compared for up to 11 returned rows, which with row 0 makes 12. Each curve
            // has its own series of marks, in the same order as the curves.
            if (ref.r + 1 <= 12) {
                ASSERT_EQ(marks.size(), curves.size());
                QScatterSeries* m = marks[static_cast<qsizetype>(k)];
                ASSERT_EQ(m->count(), ref.r + 1);
                for (int r = 0; r <= ref.r; ++r)
                    EXPECT_TRUE(near(m->at(r), ref.rows[static_cast<std::size_t>(r)])) << name.toStdString() << " row " << r;
            }
            if (whole) {
                // The whole run: every point within the axes it is drawn on.
                QAbstractAxis* horizontal = curve->attachedAxes().value(0);
                // The horizontal axis is expected first in the list and the vertical second.
                // value() gives null where there is none, and the assertion below catches that
                // before use.
                QAbstractAxis* vertical = curve->attachedAxes().value(1);
                auto* hx = qobject_cast<QCategoryAxis*>(horizontal);
                auto* vy = qobject_cast<QCategoryAxis*>(vertical);
                ASSERT_TRUE(hx && vy);
                for (const QPointF& p : curve->points()) {
                    ASSERT_TRUE(p.x() >= hx->min() && p.x() <= hx->max()) << name.toStdString() << " x " << p.x();
                    ASSERT_TRUE(p.y() >= vy->min() && p.y() <= vy->max()) << name.toStdString() << " y " << p.y();
                }
            }
        }
        // The painting is read from a grab of the chart, so it is checked while the plot is the
        // tab in front.
        if (InFront(PlotPage())) {
            CheckCurvesPainted(curves, whole);
            // Just for the whole run, because a zoomed view may leave states outside. The last
            // curve goes with the last equation in shown.
            if (whole && axis_ != 0 && !curves.isEmpty()) CheckOrbitPainted(curves.back(), shown.back());
        }
    }

    // A long run's curve against a y, the one painted last: painted through
    // its states, 24 of them spread over the run, each within 2 pixels of
    // a pixel of its colour (but two, under a mark of the plane's).
    void CheckOrbitPainted(QLineSeries* curve, int i)
    {
        const Reference& ref = *last_;
        SolutionChart* chart = form_->Chart;
        const PlotData& plot = chart->Plot();
        // Applies to a curve marked fromCoverage; for others the method ends without a check.
        if (plot.curves.empty() || !plot.curves.back().fromCoverage) return;
        QTest::qWait(2 * SolutionChart::kCoverAfterMs); // a view chosen after the run is covered anew
        Settle();
        QWidget* port = chart->viewport();
        const QImage image = port->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = image.devicePixelRatio();
        // The alpha bits are forced on, here and on each pixel read, so colours compare by red,
        // green and blue.
        const QRgb colour = curve->pen().color().rgb() | 0xff000000u;
        const PlotAxis& vertical = plot.curves.back().onRightAxis ? plot.right : plot.left;
        int missed = 0;
        for (int k = 0; k < 24; ++k) {
            // Spreads k = 0..23 from the first state to the last: with 20000 steps, k = 1 is step
            // 869 and k = 23 is step 20000. The product is formed in 64 bits so that it cannot
            // overflow an int.
            const State& s = ref.steps[static_cast<std::size_t>(static_cast<std::int64_t>(ref.n) * k / 23)];
            // Values are first scaled as the axes display them, then mapped from the series to the
            // chart, the scene, the viewport and, times the pixel ratio, to the grabbed image.
            // Leaving out a stage would look for the curve in the wrong place.
            const QPointF inChart =
                chart->chart()->mapToPosition(QPointF(plot.x.ToDisplay(s[axis_]), vertical.ToDisplay(s[i])), curve);
            const QPointF at = QPointF(chart->mapFromScene(chart->chart()->mapToScene(inChart))) * ratio;
            bool near = false;
            // Searches a square of 2 logical pixels either way and stops at the first match. The
            // bounds test comes before the read, as a state near the edge can have neighbours
            // outside the image.
            for (int y = qFloor(at.y() - 2 * ratio); y <= qCeil(at.y() + 2 * ratio) && !near; ++y)
                for (int x = qFloor(at.x() - 2 * ratio); x <= qCeil(at.x() + 2 * ratio) && !near; ++x)
                    near = image.rect().contains(x, y) && (image.pixel(x, y) | 0xff000000u) == colour;
            if (!near) ++missed;
        }
        EXPECT_LE(missed, 2) << curve->name().toStdString() << " against y" << axis_
                             << ": states of the run with nothing of its colour painted near them";
    }

    // No pixel of a curve's colour outside the plot area (but for the legend's
    // swatches), and, for the whole run, some inside.
    void CheckCurvesPainted(const QList<QLineSeries*>& curves, bool whole)
    {
        SolutionChart* chart = form_->Chart;
        QWidget* port = chart->viewport();
        const QImage image = port->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        const auto toPort = [&](const QRectF& inChart) {
            return chart->mapFromScene(chart->chart()->mapToScene(inChart)).boundingRect();
        };
        const QRect area = toPort(chart->chart()->plotArea());
        // The line's width and a returned row's mark reach a few pixels past it.
        const QRect allowed = area.adjusted(-5, -5, 5, 5);
        const QRect legend = toPort(chart->chart()->legend()->geometry());
        std::vector<QRgb> colours;
        for (QLineSeries* c : curves) colours.push_back(c->pen().color().rgb() | 0xff000000u);
        int inside = 0, outside = 0;
        QPoint firstOutside;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Exact colours alone count, so the blended pixels at a smoothed line's edge are
                // ignored both inside and outside.
                if (std::find(colours.begin(), colours.end(), line[x] | 0xff000000u) == colours.end()) continue;
                if (allowed.contains(x, y)) ++inside;
                else if (!legend.contains(x, y) && outside++ == 0) firstOutside = QPoint(x, y);
            }
        }
        EXPECT_EQ(outside, 0) << "curve pixels outside the plot area " << area.x() << "," << area.y() << " "
                              << area.width() << "x" << area.height() << ", the first at " << firstOutside.x() << ","
                              << firstOutside.y();
        // A zoomed or panned view may rightly show no part of any curve, so some inside is
        // demanded for the whole run alone.
        if (whole && !curves.isEmpty()) {
            EXPECT_GT(inside, 0) << "no curve drawn";
        }
    }

    std::mt19937 rng_;
    std::unique_ptr<TForm1> form_;
    // What the Equations tab holds. Every method that types a formula or a starting value keeps it
    // in step.
    System system_;
    std::array<std::string, 5> boxes_;
    // Row of the unknown name while Refused has it typed, counting from 1; 0 when there is none.
    int badFormulaRow_ = 0;
    // Empty until a run succeeds, which the checks take to mean an untouched memo, an empty table
    // and no curves.
    std::optional<Reference> last_;
    std::optional<QString> estimate_; // what the estimate must read, once the walk knows
    int axis_ = 0;                    // the horizontal axis chosen: 0 for x, i for y_i
    std::ostringstream log_;
};

int EnvCount(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    // An unset variable, text that is no whole number, zero and negative values all give the
    // fallback, so a mistyped setting does not turn the test into one of no steps.
    return ok && n > 0 ? n : fallback;
}

class StateWalk : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override
    {
        // The default locale and gSep describe the same choice and are put back together, even
        // after a failed test, so the next one starts with "." in both.
        QLocale::setDefault(QLocale::c());
        gSep = ".";
    }

    // The default is evaluated at each call, so STATE_SEEDS is read when the test runs. Seeds are
    // independent: each has its own Walk and window, gone before the next one starts.
    static void WalkSeeds(int seeds = EnvCount("STATE_SEEDS", 3), int first = 1)
    {
        const int steps = EnvCount("STATE_STEPS", 30);
        // Stops after the first seed with a failure, whose steps are then the last in the output.
        for (int seed = first; seed < first + seeds && !HasFailure(); ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            Walk walk(static_cast<unsigned>(seed));
            walk.Run(steps);
        }
    }
};

// Every table cell in view is checked as painted, too: none is cut.
TEST_F(StateWalk, EveryStepShowsTheLastSuccessfulRun) { WalkSeeds(); }

// Where numbers are written with ",": boxes, formulas, the memo and the estimate.
TEST_F(StateWalk, EveryStepShowsTheLastSuccessfulRunInACommaLocale)
{
    // Set before WalkSeeds makes the window, so the window is created and used under the German
    // locale. gSep must name the same separator, or the test would type and expect numbers the
    // window reads differently.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    gSep = ",";
    // A single seed, number 101 whatever STATE_SEEDS says; STATE_STEPS still sets its length.
    // Being odd, it starts with the hidden tabs made later.
    WalkSeeds(1, 101);
}

} // namespace

} // namespace odesolve
