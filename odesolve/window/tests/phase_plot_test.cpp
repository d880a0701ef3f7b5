// The phase plane of the integrator's window, driven through its real
// widgets and checked by what it paints.
#include "odesolve/window/form1.h"

#include "platform/testing/dialog_answerer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QLocale>
#include <QTabBar>
#include <QTest>
#include <QtCharts/QCategoryAxis>

#include <cmath>
#include <memory>
#include <numbers>

namespace odesolve {

using platform::testing::DialogAnswerer;

namespace {

class PhasePlot : public ::testing::Test {
public:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        chart = form->Chart;
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    void ShowTab(QWidget* page)
    {
        QTabBar* bar = form->Views->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(form->Views->indexOf(page)).center());
    }

    // The five boxes and the equations' formulas and starting values, then Button1.
    QList<platform::testing::SeenDialog> Run(const QStringList& inputs, const QList<QStringList>& equations)
    {
        QLineEdit* edits[] = {form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5};
        for (int i = 0; i < 5; ++i) Retype(edits[i], inputs[i]);
        ShowTab(form->Equations);
        for (int i = 0; i < equations.size(); ++i) {
            QLineEdit* f = form->Equations->Formula[static_cast<std::size_t>(i)];
            QLineEdit* s = form->Equations->StartingValue[static_cast<std::size_t>(i)];
            form->Equations->ensureWidgetVisible(f);
            Retype(f, equations[i][0]);
            Retype(s, equations[i][1]);
        }
        ShowTab(form->Views->widget(0));
        DialogAnswerer answers({"OK", "OK"});
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Settle();
        return answers.seen();
    }

    // Posted layout and the wait before a view is covered anew.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QTest::qWait(2 * SolutionChart::kCoverAfterMs);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    QCategoryAxis* Axis(Qt::Orientation o) const
    {
        return qobject_cast<QCategoryAxis*>(chart->chart()->axes(o).value(0));
    }

    // The pixels of the plot area in component e's colour, in device pixels
    // of the widget's own image, and the scale: device pixels per pixel.
    std::vector<QPointF> CurvePixels(int e) const
    {
        const QImage image = chart->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRectF area = chart->chart()->plotArea();
        const QColor colour = CurveColour(e, false);
        std::vector<QPointF> out;
        for (int y = qFloor(area.top() * ratio); y < qCeil(area.bottom() * ratio); ++y)
            for (int x = qFloor(area.left() * ratio); x < qCeil(area.right() * ratio); ++x) {
                const QColor p = image.pixelColor(x, y);
                const int d = std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green())
                              + std::abs(p.blue() - colour.blue());
                if (d < 60) out.emplace_back((x + 0.5) / ratio, (y + 0.5) / ratio);
            }
        return out;
    }

    // Where a point of the plane is drawn, in the chart's coordinates.
    QPointF At(double u, double v) const
    {
        const QRectF area = chart->chart()->plotArea();
        const QCategoryAxis* h = Axis(Qt::Horizontal);
        const QCategoryAxis* w = Axis(Qt::Vertical);
        return {area.left() + (u - h->min()) / (h->max() - h->min()) * area.width(),
                area.bottom() - (v - w->min()) / (w->max() - w->min()) * area.height()};
    }

    std::unique_ptr<TForm1> form;
    SolutionChart* chart = nullptr;
};

// Every painted pixel of the curve within `within` pixels of the unit
// circle as drawn (an ellipse by the two scales), and the circle closed:
// painted in every 2-degree sector of the part in view.
void ExpectTheUnitCircle(const PhasePlot& t, const std::vector<QPointF>& pixels, double within, const char* what)
{
    ASSERT_GT(pixels.size(), 50u) << what;
    const QPointF c = t.At(0, 0);
    const double rx = t.At(1, 0).x() - c.x(), ry = c.y() - t.At(0, 1).y();
    double worst = 0;
    std::vector<bool> sectors(180, false);
    for (const QPointF& p : pixels) {
        const double dx = p.x() - c.x(), dy = c.y() - p.y();
        // The distance to the ellipse, to first order: |F| / |grad F|.
        const double f = (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) - 1;
        const double off = std::fabs(f) / std::hypot(2 * dx / (rx * rx), 2 * dy / (ry * ry));
        worst = std::max(worst, off);
        const double angle = std::atan2(dy / ry, dx / rx);
        sectors[static_cast<std::size_t>(std::clamp((angle + std::numbers::pi) / (2 * std::numbers::pi) * 180, 0.0, 179.0))] = true;
    }
    EXPECT_LE(worst, within) << what << ": a painted pixel that far from the circle";
    // The sectors the view shows (their middle inside the plot area).
    const QRectF area = t.chart->chart()->plotArea().adjusted(2, 2, -2, -2);
    for (int k = 0; k < 180; ++k) {
        const double angle = -std::numbers::pi + (k + 0.5) * 2 * std::numbers::pi / 180;
        if (!area.contains(t.At(std::cos(angle), std::sin(angle)))) continue;
        EXPECT_TRUE(sectors[static_cast<std::size_t>(k)]) << what << ": nothing painted at " << angle * 180 / std::numbers::pi << " degrees";
    }
}

// y1' = w*y2, y2' = -w*y1 from (1, 0): a circle walked about 8000 times in
// a million steps of 124 or 131 to a turn; every 61st state alone, joined,
// draws wedges or a disc for these w. The first run is against x, its
// orbit covered after it by a second run; the second has y1 chosen
// before it, its orbit covered during the run (until the zoom).
TEST_F(PhasePlot, ALongRunsOrbitIsTheCircleItWalksAtAnyZoom)
{
    for (const char* w : {"506.7", "480"}) {
        SCOPED_TRACE(w);
        ASSERT_TRUE(Run({"0", "100", "1000000", "50", "2"},
                        {{QStringLiteral("%1*y2").arg(w), "1"}, {QStringLiteral("-%1*y1").arg(w), "0"}})
                        .isEmpty());
        chart->HorizontalAxis->setCurrentIndex(1); // y1
        Settle();
        ExpectTheUnitCircle(*this, CurvePixels(2), 2, "the whole run");

        // Zoomed in about (1, 0): still the circle, at the zoomed resolution
        // (a step's chord, 3 % of a turn, then falls 0.2 px inside it).
        const QRectF area = chart->chart()->plotArea();
        const QPointF p = At(1, 0);
        chart->Zoom(0.2, (p.x() - area.left()) / area.width(), (area.bottom() - p.y()) / area.height());
        Settle();
        ExpectTheUnitCircle(*this, CurvePixels(2), 2, "zoomed in 5 times");
        QTest::keyClick(chart, Qt::Key_Home);
        Settle();
        ExpectTheUnitCircle(*this, CurvePixels(2), 2, "the whole run again");
    }
}

// The field of a plane of its own: on by default, arrows over the view as it
// zooms, the equilibrium marked and named; off, none of it is painted.
TEST_F(PhasePlot, TheDirectionFieldFollowsTheViewAndNamesTheEquilibria)
{
    ASSERT_TRUE(Run({"0", "6.283185307179586", "1000", "10", "2"}, {{"y2", "1"}, {"-y1 - 0.3*y2", "0"}}).isEmpty());
    QCheckBox* box = chart->DirectionField;
    EXPECT_EQ(box->text(), "Direction field");
    EXPECT_FALSE(box->isEnabled()) << "against x, with two equations";
    EXPECT_EQ(box->toolTip(), "Against x, a slope field shows one equation alone");
    EXPECT_TRUE(chart->Field().arrows.empty());

    chart->HorizontalAxis->setCurrentIndex(1); // y1
    Settle();
    ASSERT_TRUE(box->isEnabled());
    ASSERT_TRUE(box->isChecked());
    EXPECT_GE(chart->Field().arrows.size(), 390u);
    ASSERT_EQ(chart->Field().equilibria.size(), 1u);
    EXPECT_TRUE(chart->accessibleDescription().contains("Equilibria: (0, 0) stable spiral"))
        << chart->accessibleDescription().toStdString();

    // The mark's tooltip names it.
    const QPointF mark = At(0, 0);
    const QPoint inView = chart->mapFromScene(chart->chart()->mapToScene(mark));
    QHelpEvent help(QEvent::ToolTip, inView, chart->viewport()->mapToGlobal(inView));
    QCoreApplication::sendEvent(chart->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "Equilibrium (0, 0): stable spiral");
    QToolTip::hideText();

    // Zoomed: about 20 x 20 arrows again, inside the view.
    chart->Zoom(0.25, 0.3, 0.6);
    Settle();
    const QCategoryAxis* h = Axis(Qt::Horizontal);
    const QCategoryAxis* w = Axis(Qt::Vertical);
    EXPECT_GE(chart->Field().arrows.size(), 390u);
    for (const FieldArrow& a : chart->Field().arrows) {
        ASSERT_GE(a.u, h->min());
        ASSERT_LE(a.u, h->max());
        ASSERT_GE(a.v, w->min());
        ASSERT_LE(a.v, w->max());
    }

    // Off: the arrows and marks are gone from the picture, the curve stays.
    QTest::keyClick(chart, Qt::Key_Home);
    Settle();
    const QImage with = chart->grab().toImage();
    box->click();
    Settle();
    EXPECT_TRUE(chart->Field().arrows.empty());
    const QImage without = chart->grab().toImage();
    EXPECT_NE(with, without);
    EXPECT_FALSE(chart->accessibleDescription().contains("Equilibria"));
    EXPECT_FALSE(CurvePixels(2).empty());
    box->click();
    Settle();
    EXPECT_EQ(chart->grab().toImage(), with);
}

// The small table of planes, each as a user goes through it: run, y1
// across, zoomed out until the equilibria are in view, marked and named
// there by their kinds; a click starts from the point under it, its values
// in the boxes and in the run.
struct Portrait {
    const char* name;
    QStringList inputs;
    QList<QStringList> equations;
    std::vector<std::pair<std::pair<double, double>, const char*>> equilibria;
};

class PhasePortrait : public PhasePlot, public ::testing::WithParamInterface<Portrait> {
public:
    void SetUp() override { PhasePlot::SetUp(); }
};

void PrintTo(const Portrait& p, std::ostream* os) { *os << p.name; }

TEST_P(PhasePortrait, ShowsItsEquilibriaAndStartsWhereClicked)
{
    const Portrait& p = GetParam();
    ASSERT_TRUE(Run(p.inputs, p.equations).isEmpty());
    chart->HorizontalAxis->setCurrentIndex(1); // y1
    Settle();
    chart->Zoom(3);
    Settle();
    ASSERT_EQ(chart->Field().equilibria.size(), p.equilibria.size()) << chart->accessibleDescription().toStdString();
    EXPECT_GE(chart->Field().arrows.size(), 390u);
    for (const auto& [at, kind] : p.equilibria) {
        const auto found = std::find_if(chart->Field().equilibria.begin(), chart->Field().equilibria.end(),
                                        [&](const Equilibrium& e) {
                                            return std::fabs(e.u - at.first) < 1e-9 && std::fabs(e.v - at.second) < 1e-9;
                                        });
        ASSERT_NE(found, chart->Field().equilibria.end()) << at.first << ", " << at.second;
        EXPECT_STREQ(EquilibriumName(found->kind), kind);
        EXPECT_TRUE(chart->accessibleDescription().contains(QString::fromLatin1(kind)))
            << chart->accessibleDescription().toStdString();
        // Its mark is painted: a ring of 4 pixels about it.
        const QImage image = chart->grab().toImage();
        const QPointF mark = chart->mapFromScene(chart->chart()->mapToScene(At(at.first, at.second)));
        int dark = 0;
        for (const QPointF d : {QPointF(4, 0), QPointF(-4, 0), QPointF(0, 4), QPointF(0, -4)}) {
            const QPoint px = ((mark + d) * image.devicePixelRatio()).toPoint();
            dark += image.pixelColor(px).lightness() < 128;
        }
        EXPECT_GE(dark, 2) << "no mark at " << at.first << ", " << at.second;
    }

    const QRectF area = chart->chart()->plotArea();
    const QPointF target(area.left() + 0.3 * area.width(), area.bottom() - 0.7 * area.height());
    const QCategoryAxis* h = Axis(Qt::Horizontal);
    const QCategoryAxis* w = Axis(Qt::Vertical);
    const double u = h->min() + 0.3 * (h->max() - h->min()), v = w->min() + 0.7 * (w->max() - w->min());
    const double pixel = (h->max() - h->min()) / area.width(), vPixel = (w->max() - w->min()) / area.height();
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->mapFromScene(chart->chart()->mapToScene(target)));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    Settle();
    const double y1 = form->Equations->StartingValue[0]->text().toDouble();
    const double y2 = form->Equations->StartingValue[1]->text().toDouble();
    EXPECT_NEAR(y1, u, 2 * pixel);
    EXPECT_NEAR(y2, v, 2 * vPixel);
    EXPECT_EQ(form->Last().Session().InitialValues[1], y1);
    EXPECT_EQ(form->Last().Session().InitialValues[2], y2);
    EXPECT_EQ(chart->Earlier().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, PhasePortrait, ::testing::Values(
    Portrait{"oscillator", {"0", "6.283185307179586", "1000", "10", "2"}, {{"y2", "1"}, {"-y1", "0"}},
             {{{0, 0}, "centre"}}},
    Portrait{"damped oscillator", {"0", "10", "1000", "10", "2"}, {{"y2", "1"}, {"-y1 - 0.3*y2", "0"}},
             {{{0, 0}, "stable spiral"}}},
    Portrait{"saddle", {"0", "2", "1000", "10", "2"}, {{"y1", "0.01"}, {"-y2", "1"}}, {{{0, 0}, "saddle"}}},
    Portrait{"Lotka-Volterra", {"0", "10", "1000", "10", "2"}, {{"y1 - y1*y2", "0.5"}, {"-y2 + y1*y2", "0.5"}},
             {{{0, 0}, "saddle"}, {{1, 1}, "centre"}}},
    Portrait{"Van der Pol, mu = 1", {"0", "20", "2000", "10", "2"}, {{"y2", "0.1"}, {"(1 - y1^2)*y2 - y1", "0"}},
             {{{0, 0}, "unstable spiral"}}}));

// Where no field applies the box is disabled and says why.
TEST_F(PhasePlot, NoFieldWhereThePlaneIsNotOfItsOwn)
{
    struct Case {
        QStringList inputs;
        QList<QStringList> equations;
        int horizontal;
        const char* why;
    } cases[] = {
        {{"0", "1", "10", "10", "2"}, {{"y2 + y3", "1"}, {"-y1", "0"}}, 1, "y1' uses y3"},
        {{"0", "1", "10", "10", "2"}, {{"y2", "1"}, {"sin(x) - y1", "0"}}, 2, "y2' uses x"},
        {{"0", "1", "10", "10", "3"}, {{"y2", "1"}, {"-y1", "0"}}, 1, "A direction field shows two equations, not 3"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.inputs, c.equations).isEmpty());
        chart->HorizontalAxis->setCurrentIndex(c.horizontal);
        Settle();
        EXPECT_FALSE(chart->DirectionField->isEnabled()) << c.why;
        EXPECT_EQ(chart->DirectionField->toolTip(), c.why);
        EXPECT_TRUE(chart->Field().arrows.empty());
    }
    // One equation against x: a slope field along (1, y1').
    ASSERT_TRUE(Run({"0", "2", "10", "10", "1"}, {{"x - y1", "0"}}).isEmpty());
    chart->HorizontalAxis->setCurrentIndex(0);
    Settle();
    EXPECT_TRUE(chart->DirectionField->isEnabled());
    EXPECT_EQ(chart->Field().arrows.size(), 400u);
    EXPECT_TRUE(chart->Field().equilibria.empty());
    // There a click starts from the point: x0 (LowLimit) and y1(x0).
    ASSERT_TRUE(chart->StartsApply());
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->mapFromScene(chart->chart()->mapToScene(At(0.5, 0.4))));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    Settle();
    EXPECT_NEAR(form->Edit1->text().toDouble(), 0.5, 0.05) << form->Edit1->text().toStdString();
    EXPECT_NEAR(form->Equations->StartingValue[0]->text().toDouble(), 0.4, 0.05);
    EXPECT_EQ(form->Last().Session().LowLimit, form->Edit1->text().toDouble());
    EXPECT_EQ(chart->Earlier().size(), 1u);
    // The built-in model's y1 reads y3: no slope field, and a click starts nothing.
    ASSERT_TRUE(Run({"0", "2", "10", "10", "1"}, {{"((1 - y3)*0.135 - y1)/1.2", "0"}}).isEmpty());
    EXPECT_FALSE(chart->StartsApply());
    EXPECT_EQ(chart->DirectionField->toolTip(), "y1' uses y3");
}

// A click in the plane starts a run there: the two starting values in their
// boxes, rounded to what a pixel tells apart; the trajectory before stays,
// paler, until undone, cleared or the plane changes. A drag only pans.
TEST_F(PhasePlot, AClickStartsATrajectoryFromThePointUnderIt)
{
    ASSERT_TRUE(Run({"0", "6.283185307179586", "1000", "10", "2"}, {{"y2", "1"}, {"-y1", "0"}}).isEmpty());
    chart->HorizontalAxis->setCurrentIndex(1); // y1
    Settle();
    ASSERT_TRUE(chart->StartsApply());
    QLineEdit* y1 = form->Equations->StartingValue[0];
    QLineEdit* y2 = form->Equations->StartingValue[1];
    // A click at shares of the plot area across and up.
    const auto click = [&](double sx, double sy) {
        const QRectF area = chart->chart()->plotArea();
        const QPointF inChart(area.left() + sx * area.width(), area.bottom() - sy * area.height());
        const QPoint at = chart->mapFromScene(chart->chart()->mapToScene(inChart));
        QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        Settle();
    };
    const double pixel = (Axis(Qt::Horizontal)->max() - Axis(Qt::Horizontal)->min()) / chart->chart()->plotArea().width();
    // Where (0.5, 0.25) is drawn.
    const QRectF area = chart->chart()->plotArea();
    const QPointF target = At(0.5, 0.25);
    click((target.x() - area.left()) / area.width(), (area.bottom() - target.y()) / area.height());
    const double u = y1->text().toDouble(), v = y2->text().toDouble();
    EXPECT_NEAR(u, 0.5, 2 * pixel) << y1->text().toStdString();
    EXPECT_NEAR(v, 0.25, 4 * pixel) << y2->text().toStdString();
    // Rounded: no more digits than a pixel's size has.
    EXPECT_LE(y1->text().size(), 6) << y1->text().toStdString();
    EXPECT_EQ(form->Last().Session().InitialValues[1], u);
    EXPECT_EQ(form->Last().Session().InitialValues[2], v);
    // The circle of radius |(u, v)| now, the unit circle paler.
    const auto& now = chart->Plot().curves.at(0).points;
    ASSERT_FALSE(now.empty());
    EXPECT_NEAR(std::hypot(now[500].first, now[500].second), std::hypot(u, v), 1e-9);
    ASSERT_EQ(chart->Earlier().size(), 1u);
    EXPECT_NEAR(std::hypot(chart->Earlier()[0].points[500].first, chart->Earlier()[0].points[500].second), 1, 1e-9);
    // Back in x from the same start over the same length: the circle the other way round.
    const auto& back = chart->Backward();
    ASSERT_EQ(back.size(), 1001u);
    EXPECT_EQ(back[0], now[0]);
    EXPECT_NEAR(back[250].first, now[750].first, 1e-9);
    EXPECT_NEAR(back[250].second, now[750].second, 1e-9);

    click(0.3, 0.7);
    EXPECT_EQ(chart->Earlier().size(), 2u) << y1->text().toStdString() << " " << y2->text().toStdString();
    QTest::keyClick(chart, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(chart->Earlier().size(), 1u);

    // A drag pans and starts nothing.
    const QString before = y1->text();
    const QPoint from = chart->mapFromScene(chart->chart()->mapToScene(At(0.2, 0.2)));
    QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(chart->viewport(), from + QPoint(30, 0));
    QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, from + QPoint(30, 0));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(y1->text(), before);
    EXPECT_NE(chart->CurrentView(), SolutionChart::View{});
    QTest::keyClick(chart, Qt::Key_Home);

    // Enter starts from the middle of the view, or where Shift and the arrows
    // moved the mark: three twentieths right and one up.
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_Return);
    Settle();
    EXPECT_EQ(chart->Earlier().size(), 2u);
    const QCategoryAxis* h = Axis(Qt::Horizontal);
    const QCategoryAxis* w = Axis(Qt::Vertical);
    EXPECT_NEAR(y1->text().toDouble(), (h->min() + h->max()) / 2, 2 * pixel);
    const double hMin = h->min(), hMax = h->max(), wMin = w->min(), wMax = w->max();
    for (int i = 0; i < 3; ++i) QTest::keyClick(chart, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(chart, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(chart->CurrentView(), SolutionChart::View{}) << "Shift and an arrow move the mark, not the view";
    QTest::keyClick(chart, Qt::Key_Return);
    Settle();
    EXPECT_EQ(chart->Earlier().size(), 3u);
    EXPECT_NEAR(y1->text().toDouble(), hMin + 0.65 * (hMax - hMin), 2 * pixel);
    EXPECT_NEAR(y2->text().toDouble(), wMin + 0.55 * (wMax - wMin), 4 * pixel);

    EXPECT_TRUE(chart->actions().contains(chart->ClearTrajectoriesAction)) << "in the plot's menu";
    chart->ClearTrajectoriesAction->trigger();
    EXPECT_TRUE(chart->Earlier().empty());
    click(0.6, 0.8);
    EXPECT_EQ(chart->Earlier().size(), 1u);
    // Another plane forgets them.
    chart->HorizontalAxis->setCurrentIndex(2);
    Settle();
    EXPECT_TRUE(chart->Earlier().empty());
}

} // namespace

} // namespace odesolve
