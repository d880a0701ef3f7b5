// The plot of the integrator's window, driven through its real widgets: the
// curves through every step, axes that fit and stay readable, zoom and pan.
#include "odesolve/window/form1.h"

#include "platform/floatconv.h"
#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLocale>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace odesolve {

using platform::testing::DialogAnswerer;

namespace {

// Checks the integrator's plot by typing into a live TForm1, pressing its button, and reading back
// what the chart then holds: series points, axis ranges, drawn texts and copied images. The
// fixture builds a fresh form for each test; Run fills the boxes, clicks and lets the chart
// settle, and the small readers turn the chart's series and axes into typed lists. Expected values
// come from a problem with a known solution, from ranges recorded before a zoom, or from a table
// of awkward scales. Series pointers belong to one state of the plot, so tests fetch them again
// after a run or a change of horizontal axis.
class PlotWindow : public ::testing::Test {
protected:
    // The locale is set before the form is built, so anything that consults the default locale
    // sees a decimal point whatever the machine's settings. If the window is never exposed, the
    // fatal assertion ends the set-up and the test body does not run.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        chart = form->Chart;
    }
    // The default locale belongs to the whole process, so it is left at C for the tests that
    // follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Real key events make the box emit the signals of a user's edit, which setText would not do
    // in full. The separate Delete matters for an empty text: keyClicks would then send nothing
    // and the old contents would stay.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The page must be one of Views' own: for any other widget indexOf gives -1, and there is no
    // tab rectangle to click.
    void ShowTab(QWidget* page)
    {
        QTabBar* bar = form->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->Views->indexOf(page)).center());
    }

    // The five boxes, then each equation's formula and starting value; the
    // plot in front again; Button1. Returns the boxes shown.
    QList<platform::testing::SeenDialog> Run(const QStringList& inputs, const QList<QStringList>& equations = {})
    {
        // inputs needs at least five entries, in the order of these boxes, as they are indexed
        // unchecked.
        QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        for (int i = 0; i < 5; ++i) Retype(edits[i], inputs[i]);
        // With no equations given the formulas stay as the form has them, which is how the
        // built-in model is run.
        if (!equations.isEmpty()) {
            ShowTab(form->Equations);
            for (int i = 0; i < equations.size(); ++i) {
                QLineEdit* f = form->Equations->Formula[static_cast<std::size_t>(i)];
                QLineEdit* s = form->Equations->StartingValue[static_cast<std::size_t>(i)];
                form->Equations->ensureWidgetVisible(f);
                Retype(f, equations[i][0]);
                Retype(s, equations[i][1]);
            }
        }
        ShowTab(form->Views->widget(0));
        // Must be in place before the click, since a modal box opened by the run would otherwise
        // hold up mouseClick with nobody to answer it.
        DialogAnswerer answers({"OK", "OK"});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Settle();
        return answers.seen();
    }

    // The chart lays itself out from posted events, as a shown window does.
    static void Settle()
    {
        // Several rounds, because handling one posted event can post another. Deferred deletions
        // are sent by name, as processEvents does not carry out those requested at this level;
        // without that, replaced objects could linger.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // One period of y1' = y2, y2' = -y1 from (1, 0), so y1 is cos x and y2 is -sin x. A thousand
    // steps give 1001 points on a curve, and ten intervals give 11 returned rows.
    void RunOscillator()
    {
        ASSERT_TRUE(Run({"0", "6.283185307179586", "1000", "10", "2"}, {{"y2", "1"}, {"-y1", "0"}}).isEmpty());
    }

    // Keeps the order in which the chart holds its series; against x, index 0 is y1 and index 1 is
    // y2. Scatter series are not line series in Qt, so the marks stay out of this list.
    QList<QLineSeries*> Curves() const
    {
        QList<QLineSeries*> out;
        for (QAbstractSeries* s : chart->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s)) out << line;
        return out;
    }
    QList<QScatterSeries*> Marks() const
    {
        QList<QScatterSeries*> out;
        for (QAbstractSeries* s : chart->chart()->series())
            if (auto* marks = qobject_cast<QScatterSeries*>(s)) out << marks;
        return out;
    }
    // Expects each axis to be a QCategoryAxis; one of another kind would appear as a null entry.
    QList<QCategoryAxis*> Axes() const
    {
        QList<QCategoryAxis*> out;
        for (QAbstractAxis* a : chart->chart()->axes()) out << qobject_cast<QCategoryAxis*>(a);
        return out;
    }
    // value(0) gives null when there is no such axis, and the cast passes that null on.
    QCategoryAxis* XAxis() const { return qobject_cast<QCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).value(0)); }
    QCategoryAxis* YAxis() const { return qobject_cast<QCategoryAxis*>(chart->chart()->axes(Qt::Vertical).value(0)); }

    // The texts the chart draws (tick labels, titles, legend), as drawn.
    QStringList DrawnTexts() const
    {
        QStringList out;
        for (QGraphicsItem* item : chart->scene()->items()) {
            if (!item->isVisible()) continue;
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) out << t->toPlainText();
            else if (auto* s = dynamic_cast<QGraphicsSimpleTextItem*>(item)) out << s->text();
        }
        return out;
    }

    // The centre of the plot area, in the view's coordinates.
    QPoint PlotCentre() const
    {
        // The plot area is in the chart item's coordinates, so it goes through the scene to reach
        // the view's, rounded to whole pixels.
        const QPointF inScene = chart->chart()->mapToScene(chart->chart()->plotArea().center());
        return chart->mapFromScene(inScene);
    }

    std::unique_ptr<TForm1> form;
    // Owned by the form; valid only as long as form is.
    SolutionChart* chart = nullptr;
};

// The axis's range as (min, max).
std::pair<double, double> RangeOf(const QCategoryAxis* axis) { return {axis->min(), axis->max()}; }

TEST_F(PlotWindow, TheOscillatorsCurvesFollowEveryStepAndItsPhasePlotIsRound)
{
    RunOscillator();
    const TSolutionMatrix& rows = form->Last().Session().Solution;
    auto curves = Curves();
    ASSERT_EQ(curves.size(), 2);
    // Kept by value, because the curves are fetched anew once the horizontal axis changes.
    const QColor y2Colour = curves[1]->pen().color();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(curves[i]->count(), 1001);
        EXPECT_EQ(curves[i]->at(0), QPointF(0, i == 0 ? 1 : 0));
        // Each step a thousandth of the period on from the last: the curve is cos or -sin.
        for (int n = 0; n <= 1000; ++n) {
            const QPointF p = curves[i]->at(n);
            const double x = 6.283185307179586 * n / 1000;
            ASSERT_NEAR(p.x(), x, 1e-9);
            ASSERT_NEAR(p.y(), i == 0 ? std::cos(x) : -std::sin(x), 1e-9) << "y" << i + 1 << " at step " << n;
        }
    }
    const auto marks = Marks();
    ASSERT_EQ(marks.size(), 2);
    ASSERT_EQ(marks[1]->count(), 11);
    // In a returned row column 0 is x and column 2 is y2.
    for (int r = 0; r <= 10; ++r) EXPECT_EQ(marks[1]->at(r), QPointF(rows[r][0], rows[r][2]));
    // The x axis ends near where the data does.
    const auto [xMin, xMax] = RangeOf(XAxis());
    EXPECT_LE(xMin, 0.0);
    EXPECT_GE(xMax, 6.283185307179586);
    // The empty part at the right may take a twentieth of the axis. From 0, an end at 6.5 passes
    // (0.22 against 0.325) and an end at 7 fails (0.72 against 0.35).
    EXPECT_LE(xMax - 6.283185307179586, 0.05 * (xMax - xMin));
    EXPECT_GE(xMin, -0.05 * (xMax - xMin));

    chart->HorizontalAxis->setCurrentIndex(1); // y1
    Settle();
    curves = Curves();
    ASSERT_EQ(curves.size(), 1);
    EXPECT_EQ(curves[0]->name(), "y2");
    EXPECT_EQ(curves[0]->pen().color(), y2Colour); // y2 keeps its colour
    ASSERT_EQ(curves[0]->count(), 1001);
    // Against y1 each point is (cos x, -sin x), so its distance from the origin is 1 at every
    // step.
    for (const QPointF& p : curves[0]->points()) ASSERT_NEAR(std::hypot(p.x(), p.y()), 1.0, 1e-9);
}

TEST_F(PlotWindow, ZoomPanAndResetChangeTheAxesAsAsked)
{
    RunOscillator();
    const auto fullX = RangeOf(XAxis()), fullY = RangeOf(YAxis());
    const double width = fullX.second - fullX.first, height = fullY.second - fullY.first;
    const QPoint centre = PlotCentre();
    // Compared exactly: a reset has to restore the recorded range itself, not come near it by
    // undoing zooms.
    const auto expectWhole = [&](const char* after) {
        EXPECT_EQ(RangeOf(XAxis()), fullX) << after;
        EXPECT_EQ(RangeOf(YAxis()), fullY) << after;
    };
    const auto expectNear = [&](std::pair<double, double> got, double lo, double hi, const char* after,
                                double within = 1e-3) {
        EXPECT_NEAR(got.first, lo, within * width) << after;
        EXPECT_NEAR(got.second, hi, within * width) << after;
    };

    // The wheel zooms about the cursor: a quarter of the way in from the left
    // and the top, that point stays where it is.
    const QRectF area = chart->chart()->plotArea();
    const QPoint quarter = chart->mapFromScene(chart->chart()->mapToScene(
        QPointF(area.left() + area.width() / 4, area.top() + area.height() / 4)));
    // An angle delta of 120 is one notch of an ordinary wheel.
    QWheelEvent wheel(quarter, chart->viewport()->mapToGlobal(quarter), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &wheel);
    Settle();
    // Values grow upwards while pixels grow downwards, so a quarter from the top is three quarters
    // of the way up the axis. One notch scales both sides by 0.8: on an axis from 0 to 8 the fixed
    // point is 2 and the view becomes 0.4 to 6.8.
    const double atX = fullX.first + width / 4, atY = fullY.first + 3 * height / 4;
    expectNear(RangeOf(XAxis()), atX - 0.8 * width / 4, atX + 0.8 * 3 * width / 4, "the wheel");
    EXPECT_NEAR(YAxis()->min(), atY - 0.8 * 3 * height / 4, 1e-3 * height);
    EXPECT_NEAR(YAxis()->max(), atY + 0.8 * height / 4, 1e-3 * height);
    // Ticks for the view, inside it.
    for (QCategoryAxis* axis : {XAxis(), YAxis()}) {
        ASSERT_GE(axis->count(), 2);
        for (const QString& label : axis->categoriesLabels()) {
            EXPECT_GE(axis->endValue(label), axis->min());
            EXPECT_LE(axis->endValue(label), axis->max());
        }
    }
    QTest::keyClick(chart, Qt::Key_Home);
    expectWhole("Home");

    // + and - about the middle; the arrows move a tenth of the view.
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_Plus);
    const double mid = (fullX.first + fullX.second) / 2;
    expectNear(RangeOf(XAxis()), mid - 0.4 * width, mid + 0.4 * width, "+");
    QTest::keyClick(chart, Qt::Key_Right);
    // A tenth of the narrowed view is 0.08 of the full width, so -0.4 and 0.4 become -0.32 and
    // 0.48.
    expectNear(RangeOf(XAxis()), mid - 0.32 * width, mid + 0.48 * width, "Right");
    QTest::keyClick(chart, Qt::Key_Up);
    EXPECT_NEAR(YAxis()->min(), (fullY.first + fullY.second) / 2 - 0.32 * height, 1e-3 * height);
    QTest::keyClick(chart, Qt::Key_Minus);
    // Only the width is compared, since minus undoes the plus but not the pan.
    EXPECT_NEAR(XAxis()->max() - XAxis()->min(), width, 1e-3 * width);
    QTest::mouseDClick(chart->viewport(), Qt::LeftButton, {}, centre);
    expectWhole("a double click");

    // A drag to the right by a fifth of the plot shows what lies to the left.
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(chart->viewport(), centre + QPoint(qRound(area.width() / 5), 0));
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, centre + QPoint(qRound(area.width() / 5), 0));
    // (To a pixel or so: the mouse moves in whole pixels.)
    expectNear(RangeOf(XAxis()), fullX.first - width / 5, fullX.second - width / 5, "a drag", 0.01);
    chart->ResetViewAction->trigger();
    expectWhole("Reset view");

    // Zoomed between two returned rows, the curve still has the steps between them.
    for (int i = 0; i < 12; ++i) QTest::keyClick(chart, Qt::Key_Plus); // 0.8^12: about 7 % of the run
    const QLineSeries* y1 = Curves()[0];
    int inView = 0, rowsInView = 0;
    for (const QPointF& p : y1->points()) inView += p.x() >= XAxis()->min() && p.x() <= XAxis()->max();
    for (const QPointF& p : Marks()[0]->points()) rowsInView += p.x() >= XAxis()->min() && p.x() <= XAxis()->max();
    EXPECT_LE(rowsInView, 1);
    EXPECT_GE(inView, 50);

    // A new run shows the whole of it.
    RunOscillator();
    expectWhole("a new run");
}

// What a view of [xMin, xMax] over device pixels left..left + width draws
// of a curve through `points` (x rising): the last point left of it, then
// every point in it, or, at more than four a pixel column, each column's
// first, lowest, highest and last, the earliest of equal ones; then the
// first point right of it.
std::vector<QPointF> ColumnEnvelope(const PlotTrace::Points& points, double xMin, double xMax, double left, double width)
{
    std::vector<std::size_t> in;
    std::size_t before = points.size(), after = points.size();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].first;
        if (x < xMin) before = i;
        else if (x <= xMax) in.push_back(i);
        else if (after == points.size()) after = i;
    }
    std::vector<std::size_t> kept;
    if (before < points.size()) kept.push_back(before);
    const double columns = std::floor(left + width) - std::floor(left) + 1;
    if (static_cast<double>(in.size()) <= 4 * columns) {
        kept.insert(kept.end(), in.begin(), in.end());
    } else {
        std::map<double, std::vector<std::size_t>> byColumn;
        for (const std::size_t i : in)
            byColumn[std::floor(left + (points[i].first - xMin) * (width / (xMax - xMin)))].push_back(i);
        for (const auto& [column, each] : byColumn) {
            std::set<std::size_t> four{each.front(), each.back()};
            std::size_t low = each.front(), high = each.front();
            for (const std::size_t i : each) {
                if (points[i].second < points[low].second) low = i;
                if (points[i].second > points[high].second) high = i;
            }
            four.insert(low);
            four.insert(high);
            kept.insert(kept.end(), four.begin(), four.end());
        }
    }
    if (after < points.size()) kept.push_back(after);
    std::vector<QPointF> out;
    for (const std::size_t i : kept) out.emplace_back(points[i].first, points[i].second);
    return out;
}

// Through zooms, pans and a copy of the image, each curve holds what its
// view draws of every point kept of the run: of every step, and of a long
// run's first, extremes and last of each bucket of steps.
TEST_F(PlotWindow, ZoomedAndPannedCurvesAreTheirViewsColumnEnvelope)
{
    for (const char* steps : {"16000", "40000"}) {
        SCOPED_TRACE(steps);
        ASSERT_TRUE(Run({"0", "6.283185307179586", steps, "10", "2"}, {{"40*y2", "1"}, {"-40*y1", "0"}}).isEmpty());
        const PlotTrace& trace = form->Last().Trace();
        ASSERT_EQ(trace.Whole(), std::string(steps) == "16000");
        const PlotTrace::Points every[2] = {trace.AgainstX(1), trace.AgainstX(2)};
        bool reduced = false, whole = false;
        const auto check = [&](const char* after) {
            Settle();
            const QRectF area = chart->chart()->plotArea();
            const double ratio = chart->devicePixelRatioF();
            const auto curves = Curves();
            ASSERT_EQ(curves.size(), 2);
            for (int e = 0; e < 2; ++e) {
                const std::vector<QPointF> expected = ColumnEnvelope(every[e], XAxis()->min(), XAxis()->max(),
                                                                     area.left() * ratio, area.width() * ratio);
                const QList<QPointF> got = curves[e]->points();
                ASSERT_EQ(std::vector<QPointF>(got.begin(), got.end()), expected) << "y" << e + 1 << " after " << after;
                int inView = 0;
                for (const auto& [x, y] : every[e]) inView += x >= XAxis()->min() && x <= XAxis()->max();
                (static_cast<qsizetype>(inView) + 2 > got.size() ? reduced : whole) = true;
            }
        };
        check("the run");
        const QRectF area = chart->chart()->plotArea();
        const auto at = [&](double sx, double sy) {
            return chart->mapFromScene(
                chart->chart()->mapToScene(QPointF(area.left() + sx * area.width(), area.top() + sy * area.height())));
        };
        for (int i = 0; i < 6; ++i) {
            const QPoint where = at(0.15 * i, 0.3);
            QWheelEvent wheel(where, chart->viewport()->mapToGlobal(where), {}, QPoint(0, 240), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart->viewport(), &wheel);
            check("a wheel step in");
        }
        chart->setFocus();
        QTest::keyClick(chart, Qt::Key_Left);
        check("Left");
        // A drag left a third of the plot, in small moves.
        const QPoint from = at(0.8, 0.5);
        QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, from);
        for (int k = 1; k <= 10; ++k) {
            QTest::mouseMove(chart->viewport(), from - QPoint(qRound(k * area.width() / 30), k));
            check("a step of a drag");
        }
        QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, from - QPoint(qRound(area.width() / 3), 10));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(chart, Qt::Key_Minus);
            check("-");
        }
        chart->CopyImageAction->trigger();
        check("a copy of the image");
        QTest::keyClick(chart, Qt::Key_Right);
        check("Right");
        QTest::keyClick(chart, Qt::Key_Home);
        check("Home");
        EXPECT_TRUE(reduced && whole) << "both kinds of view reached";
    }
}

TEST_F(PlotWindow, CopyImageCopiesTheViewAsShownSharply)
{
    RunOscillator();
    chart->CopyImageAction->trigger();
    const QImage whole = QGuiApplication::clipboard()->image();
    QTest::keyClick(chart, Qt::Key_Plus);
    Settle();
    chart->CopyImageAction->trigger();
    const QImage zoomed = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(zoomed.isNull());
    EXPECT_EQ(zoomed.size(), whole.size());
    EXPECT_GE(zoomed.width(), 1200);
    EXPECT_NE(zoomed, whole);
    QTest::keyClick(chart, Qt::Key_Home);
    Settle();
    chart->CopyImageAction->trigger();
    // Equal pixel for pixel, so nothing of the zoom is left in the picture.
    EXPECT_EQ(QGuiApplication::clipboard()->image(), whole);
}

struct LabelCase {
    const char* name;
    QStringList inputs;
    QList<QStringList> equations;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in LabelCase's namespace;
// without it a failing case is not shown by its name.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second Test base
// beside PlotWindow's.
class PlotLabels : public PlotWindow, public ::testing::WithParamInterface<LabelCase> {};

// At the window's own size: every label whole, inside the plot, in one
// format per axis, naming a value the axis holds.
TEST_P(PlotLabels, AreWholeAndOfOneFormatAtTheDefaultSize)
{
    const LabelCase& c = GetParam();
    ASSERT_TRUE(Run(c.inputs, c.equations).isEmpty());
    const QStringList drawn = DrawnTexts();
    for (const QString& text : drawn) {
        // Qt Charts shortens a label that lacks room and ends it in dots, so dots mean a cut
        // label.
        EXPECT_FALSE(text.contains(QChar(0x2026)) || text.contains("...")) << text.toStdString();
    }
    const QRectF inView = chart->mapToScene(chart->viewport()->rect()).boundingRect();
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (item->isVisible() && (dynamic_cast<QGraphicsTextItem*>(item) || dynamic_cast<QGraphicsSimpleTextItem*>(item))) {
            EXPECT_TRUE(inView.contains(item->sceneBoundingRect())) << "a label cut at the edge";
        }
    }
    for (QCategoryAxis* axis : Axes()) {
        ASSERT_GE(axis->count(), 2);
        int withExponent = 0, zeros = 0;
        for (const QString& label : axis->categoriesLabels()) {
            EXPECT_TRUE(drawn.contains(label)) << label.toStdString();
            withExponent += label.contains('E');
            zeros += label == "0";
            EXPECT_NO_THROW(platform::StrToFloat(label.toStdString())) << label.toStdString();
        }
        // A plain "0" fits either format. Labels 0, 5E299 and 1E300 pass with two exponents and
        // one zero out of three; 0, 50 and 1E2 fail.
        EXPECT_TRUE(withExponent == 0 || withExponent + zeros == axis->count()) << axis->categoriesLabels().join(' ').toStdString();
    }
}

// The first case spans about 100 near 1.2E8, so its labels need many digits to differ. The
// constant cases have no height of their own to scale by, and 5e-324 is the smallest positive
// double, where halving already gives zero.
INSTANTIATE_TEST_SUITE_P(Table, PlotLabels, ::testing::Values(
    LabelCase{"narrow band far from zero", {"0", "1", "10", "10", "2"}, {{"100", "123456789"}, {"50", "123456789.5"}}},
    LabelCase{"huge", {"0", "1", "10", "10", "2"}, {{"y1", "1e300"}, {"0", "1e300"}}},
    LabelCase{"two constants at 1E15", {"0", "1", "10", "10", "2"}, {{"0", "1e15"}, {"0", "1e15"}}},
    LabelCase{"subnormal constant", {"0", "1", "10", "10", "1"}, {{"0", "5e-324"}}},
    LabelCase{"the built-in model", {"0", "10", "1000", "50", "3"}, {}}));

TEST_F(PlotWindow, AFaultingRunLeavesThePlotAsItWas)
{
    RunOscillator();
    const auto before = Curves()[1]->points();
    // Four steps of 0.5 from 0 land exactly on x = 1, where the formula divides by zero.
    const auto seen = Run({"0", "2", "4", "4", "2"}, {{"1 / (x - 1)", "0"}, {"y1", "0"}});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].icon, platform::DialogIcon::Error);
    ASSERT_EQ(Curves().size(), 2);
    EXPECT_EQ(Curves()[1]->points(), before);
    EXPECT_EQ(Marks()[1]->count(), 11);
}

} // namespace

} // namespace odesolve
