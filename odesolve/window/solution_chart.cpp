#include "odesolve/window/solution_chart.h"

#include "odesolve/display/screen_line.h"
#include "platform/floatconv.h"
#include "platform/localenumbers.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <algorithm>
#include <cmath>
#include <utility>

namespace odesolve {

namespace {

std::string Separator() { return platform::LocaleDecimalSeparator().toStdString(); }

// Ticks and labels are ours, so the axis shows them as given.
void SetTicks(QCategoryAxis* axis, const QString& title, const PlotAxis& range)
{
    axis->setTitleText(title + QString::fromStdString(range.offsetText));
    // The old categories go first: QCategoryAxis ignores a label it already has, and a value that
    // is not above the last one.
    for (const QString& label : axis->categoriesLabels()) axis->remove(label);
    axis->setStartValue(range.min);
    for (const AxisTick& tick : range.ticks) axis->append(QString::fromStdString(tick.label), tick.value);
    axis->setRange(range.min, range.max);
}

QCategoryAxis* NewAxis(const QString& title, const PlotAxis& range, const QFont& font)
{
    auto* axis = new QCategoryAxis;
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    // Puts a label at its tick; by default a category axis centres it between two.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    SetTicks(axis, title, range);
    return axis;
}

// The span [s0, s1] of an axis, as shares of its whole range, with its own ticks.
PlotAxis ShownSpan(const PlotAxis& full, double s0, double s1, int intervals)
{
    // Shares become display values: on a range of 0 to 10, shares 0.25 and 0.75 give 2.5 to 7.5.
    // Shares below 0 or above 1 are normal once the view is zoomed out or panned past the run.
    const double span = full.max - full.min;
    return ViewAxis(full, full.min + s0 * span, full.min + s1 * span, Separator(), intervals);
}

PlotAxis HorizontalShownSpan(const PlotAxis& full, double s0, double s1)
{
    // Tries five intervals first and falls back to three if a single label is longer than
    // kLongLabel, since long labels side by side would run into one another.
    PlotAxis axis = ShownSpan(full, s0, s1, 5);
    for (const AxisTick& t : axis.ticks)
        if (t.label.size() > kLongLabel) return ShownSpan(full, s0, s1, 3);
    return axis;
}

// The long curves' vertices closer than this many pixels are one.
constexpr double kThinTo = 0.5;

// The narrowest view, as a share of the whole run, and the widest.
constexpr double kNarrowest = 1e-6, kWidest = 4;

} // namespace

// The curves that are not series: long ones against a y as polylines, a long run's
// phase curves from their coverage, clipped to the plot area.
class ChartCurves : public QGraphicsItem {
public:
    ChartCurves(SolutionChart* view, QGraphicsItem* parent) : QGraphicsItem(parent), view_(view)
    {
        setZValue(10); // above the grid, below nothing else that is drawn in the plot area
    }
    // The plot area and the pixel around it that a coverage's image may reach.
    QRectF boundingRect() const override { return view_->chart()->plotArea().adjusted(-2, -2, 2, 2); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;
    void Changed()
    {
        // boundingRect follows the plot area, and the scene has to be told before an item's bounds
        // change, or it may leave stale pixels behind.
        prepareGeometryChange();
        update();
    }

private:
    SolutionChart* view_;
};

void ChartCurves::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const SolutionChart& v = *view_;
    const QRectF area = v.chart()->plotArea();
    if (area.isEmpty() || !v.xAxis_) return;
    painter->save();
    painter->setClipRect(area);
    const double xMin = v.xAxis_->min(), xMax = v.xAxis_->max();
    // The field under the curves: arrows lighter than them, the nullclines
    // thin and dashed, the equilibria marked.
    if (!v.fieldView_.arrows.empty() || !v.fieldView_.equilibria.empty()) {
        const double yMin = v.leftAxis_->min(), yMax = v.leftAxis_->max();
        const auto at = [&](double u, double w) {
            return QPointF(area.left() + (v.plot_.x.ToDisplay(u) - xMin) / (xMax - xMin) * area.width(),
                           area.bottom() - (v.plot_.left.ToDisplay(w) - yMin) / (yMax - yMin) * area.height());
        };
        painter->setRenderHint(QPainter::Antialiasing);
        QColor light = v.palette().color(QPalette::Text);
        light.setAlphaF(0.3);
        QPen arrowPen(light);
        arrowPen.setWidthF(1);
        painter->setPen(arrowPen);
        constexpr double kHalf = 6, kHead = 3;
        for (const FieldArrow& a : v.fieldView_.arrows) {
            const QPointF mid = at(a.u, a.v), d(a.dx, -a.dy);
            const QPointF tip = mid + d * kHalf, tail = mid - d * kHalf, side(-d.y(), d.x());
            painter->drawLine(tail, tip);
            painter->drawLine(tip, tip - d * kHead + side * kHead * 0.6);
            painter->drawLine(tip, tip - d * kHead - side * kHead * 0.6);
        }
        const int components[2] = {v.field_ ? v.field_->Horizontal() : 1, v.field_ ? v.field_->Vertical() : 2};
        for (int which = 0; which < 2; ++which) {
            // The equation's colour halfway to the background: paler than its curve.
            const QColor curve = CurveColour(components[which], v.dark_);
            const QColor back = v.dark_ ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white);
            QPen pale(QColor((curve.red() + back.red()) / 2, (curve.green() + back.green()) / 2,
                             (curve.blue() + back.blue()) / 2));
            pale.setWidthF(1);
            painter->setPen(pale);
            // Dashed by where each short piece lies along the way it runs,
            // 4 pixels on, 4 off: the pieces come cell by cell, not in order.
            QVector<QLineF> lines;
            for (const FieldSegment& seg : v.fieldView_.nullclines[which]) {
                const QLineF line(at(seg.u0, seg.v0), at(seg.u1, seg.v1));
                const QPointF mid = line.center();
                const double along = std::fabs(line.dx()) >= std::fabs(line.dy()) ? mid.x() : mid.y();
                if (static_cast<long long>(std::floor(along / 4)) % 2 == 0) lines.append(line);
            }
            painter->drawLines(lines);
        }
        painter->setPen(QPen(v.palette().color(QPalette::Text), 1.5));
        for (const Equilibrium& e : v.fieldView_.equilibria) {
            const QPointF p = at(e.u, e.v);
            const bool stable = e.kind == EquilibriumKind::StableNode || e.kind == EquilibriumKind::StableSpiral;
            painter->setBrush(stable ? QBrush(v.palette().color(QPalette::Text)) : QBrush(Qt::NoBrush));
            painter->drawEllipse(p, 4, 4);
        }
        painter->setBrush(Qt::NoBrush);
    }
    // Where Enter starts a trajectory from: a small cross.
    if (v.StartsApply()) {
        QColor mark = v.palette().color(QPalette::Text);
        mark.setAlphaF(0.6);
        painter->setPen(QPen(mark, 1));
        const QPointF at(area.left() + v.mark_.x() * area.width(), area.bottom() - v.mark_.y() * area.height());
        painter->drawLine(at - QPointF(5, 0), at + QPointF(5, 0));
        painter->drawLine(at - QPointF(0, 5), at + QPointF(0, 5));
    }
    // The coverage, drawn into the part of the plot it was made for.
    if (!v.coverage_.empty() && !v.coverageImages_.empty()) {
        const SolutionChart::View& now = v.view_;
        const SolutionChart::View& made = v.coverageView_;
        const auto atX = [&](double share) { return area.left() + (share - now.x0) / (now.x1 - now.x0) * area.width(); };
        const auto atY = [&](double share) { return area.bottom() - (share - now.y0) / (now.y1 - now.y0) * area.height(); };
        const QRectF target(QPointF(atX(made.x0), atY(made.y1)), QPointF(atX(made.x1), atY(made.y0)));
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->setClipRect(area.adjusted(-1, -1, 1, 1)); // its border pixels lie just outside
        painter->drawImage(target, v.coverageImages_.front());
        painter->setClipRect(area);
    }
    painter->setRenderHint(QPainter::Antialiasing);
    if ((!v.earlier_.empty() || !v.backward_.empty()) && !v.plot_.curves.empty()) {
        const PlotCurve& now = v.plot_.curves.front();
        const double yMin = v.leftAxis_->min(), yMax = v.leftAxis_->max();
        QColor paler = CurveColour(now.component, v.dark_);
        paler.setAlphaF(0.35);
        // A pixel wide: the painter's cosmetic stroke, without joins to
        // work out, keeps twenty of them cheap.
        QPen pen(paler);
        pen.setWidthF(1);
        pen.setCosmetic(true);
        painter->setPen(pen);
        const auto draw = [&](const std::vector<std::pair<double, double>>& points) {
            QPolygonF line;
            const AxisPixels across(v.plot_.x, xMin, xMax, area.left(), area.width());
            const AxisPixels up(v.plot_.left, yMin, yMax, area.bottom(), -area.height());
            ThinForScreen(
                points, [&](double x, double y) { return std::pair{across(x), up(y)}; }, kThinTo,
                [&](double x, double y) { line.append({x, y}); });
            for (qsizetype from = 0; from + 1 < line.size(); from += 512)
                painter->drawPolyline(line.constData() + from, static_cast<int>(std::min<qsizetype>(513, line.size() - from)));
        };
        for (const SolutionChart::Trajectory& t : v.earlier_) {
            pen.setStyle(Qt::SolidLine);
            painter->setPen(pen);
            draw(t.points);
            pen.setStyle(Qt::DashLine);
            painter->setPen(pen);
            draw(t.backward);
        }
        if (!v.backward_.empty()) {
            QPen dashed(CurveColour(now.component, v.dark_));
            dashed.setWidthF(2);
            dashed.setStyle(Qt::DashLine);
            painter->setPen(dashed);
            draw(v.backward_);
        }
    }
    for (const PlotCurve& curve : v.plot_.curves) {
        if (v.plot_.alongX || curve.fromCoverage || curve.points.size() <= SolutionChart::kSeriesPoints) continue;
        const QCategoryAxis* axis = curve.onRightAxis ? v.rightAxis_ : v.leftAxis_;
        const PlotAxis& vertical = curve.onRightAxis ? v.plot_.right : v.plot_.left;
        if (!axis) continue;
        const double yMin = axis->min(), yMax = axis->max();
        QPolygonF line;
        const AxisPixels across(v.plot_.x, xMin, xMax, area.left(), area.width());
        const AxisPixels up(vertical, yMin, yMax, area.bottom(), -area.height());
        ThinForScreen(
            curve.points, [&](double x, double y) { return std::pair{across(x), up(y)}; }, kThinTo,
            [&](double x, double y) { line.append({x, y}); });
        QPen pen(CurveColour(curve.component, v.dark_));
        pen.setWidthF(2);
        painter->setPen(pen);
        // In pieces: the stroker's spans for one long line take megabytes.
        constexpr qsizetype kPiece = 512;
        for (qsizetype from = 0; from + 1 < line.size(); from += kPiece)
            painter->drawPolyline(line.constData() + from, static_cast<int>(std::min(kPiece + 1, line.size() - from)));
    }
    painter->restore();
}

namespace {

// Relative luminance as WCAG defines it: the sRGB channels are made linear and then weighted,
// giving 0 for black and 1 for white.
double Luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Takes the lighter colour over the darker one, so the order of the arguments does not matter.
// Equal colours give 1; black against white gives 1.05 / 0.05 = 21.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A disabled control's text still readable (4.5:1 against the window),
// though dimmer than an enabled one's: the palette's own disabled text
// moved towards the enabled text until it is.
void ReadableWhenDisabled(QWidget* w)
{
    // Starts from the application's palette and not the widget's own, which already holds the
    // blend of an earlier call.
    QPalette p = QApplication::palette();
    const QColor text = p.color(QPalette::Active, QPalette::WindowText);
    const QColor back = p.color(QPalette::Active, QPalette::Window);
    const QColor dim = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    QColor shown = dim;
    // The first pass has t = 0 and so tests the plain disabled colour; later ones move a twentieth
    // of the way at a time. The target of 4.6 leaves a margin for rounding to 8-bit colours. If no
    // blend reaches it, the loop ends at or just short of the enabled text's colour.
    for (double t = 0; Contrast(shown, back) < 4.6 && t <= 1; t += 0.05)
        shown = QColor::fromRgbF(dim.redF() + t * (text.redF() - dim.redF()), dim.greenF() + t * (text.greenF() - dim.greenF()),
                                 dim.blueF() + t * (text.blueF() - dim.blueF()));
    p.setColor(QPalette::Disabled, QPalette::WindowText, shown);
    p.setColor(QPalette::Disabled, QPalette::Text, shown);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, shown);
    w->setPalette(p);
}

} // namespace

QColor CurveColour(int component, bool dark)
{
    // Distinct hues, each at least 3:1 against the chart's background.
    static const char* const light[] = {"#1f5fa8", "#2e7d32", "#c62828", "#6a3d9a", "#a65200",
                                        "#00796b", "#ad1457", "#5d4037", "#455a64", "#6b6b00"};
    static const char* const darkOnes[] = {"#64b5f6", "#81c784", "#ff8a80", "#ce93d8", "#ffb74d",
                                           "#4dd0e1", "#f48fb1", "#bcaaa4", "#b0bec5", "#dce775"};
    // Components count from 1, and anything lower takes the first colour. After ten the colours
    // repeat: component 11 gives (11 - 1) % 10 = 0, the colour of component 1.
    const int i = (std::max(component, 1) - 1) % 10;
    return QColor(QString::fromLatin1(dark ? darkOnes[i] : light[i]));
}

SolutionChart::SolutionChart(QWidget* controlsParent, QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("Chart"));
    setAccessibleName(QStringLiteral("Solution plot"));
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus); // + - and the arrows, once clicked
    setDragMode(QGraphicsView::NoDrag);
    // A view change moves nearly everything: one update of the whole view
    // costs far less than the region of every item's own.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    HorizontalAxis = new QComboBox(controlsParent);
    HorizontalAxis->setObjectName(QStringLiteral("HorizontalAxis"));
    HorizontalAxis->setAccessibleName(QStringLiteral("Horizontal axis"));
    HorizontalAxis->addItem(QStringLiteral("x"));
    connect(HorizontalAxis, &QComboBox::currentIndexChanged, this, [this] {
        earlier_.clear(); // another plane
        if (run_) replot();
    });
    DirectionField = new QCheckBox(QStringLiteral("Direction field"), controlsParent);
    DirectionField->setObjectName(QStringLiteral("DirectionField"));
    DirectionField->setChecked(true);
    DirectionField->setEnabled(false);
    DirectionField->setToolTip(QStringLiteral("No run to show a field of"));
    connect(DirectionField, &QCheckBox::toggled, this, [this] { refield(); });

    CopyImageAction = new QAction(QStringLiteral("Copy image"), this);
    connect(CopyImageAction, &QAction::triggered, this, [this] { QGuiApplication::clipboard()->setImage(Image()); });
    addAction(CopyImageAction);
    ResetViewAction = new QAction(QStringLiteral("Reset view"), this);
    connect(ResetViewAction, &QAction::triggered, this, &SolutionChart::ResetView);
    addAction(ResetViewAction);
    ClearTrajectoriesAction = new QAction(QStringLiteral("Clear trajectories"), this);
    connect(ClearTrajectoriesAction, &QAction::triggered, this, &SolutionChart::ClearTrajectories);
    // In the menu only where clicks start trajectories (followField).
    setContextMenuPolicy(Qt::ActionsContextMenu);
    clickTimer_ = new QTimer(this);
    clickTimer_->setSingleShot(true);
    connect(clickTimer_, &QTimer::timeout, this, [this] {
        if (!StartsApply()) return;
        const auto [u, v] = StartAt(clickedAt_);
        emit StartRequested(u, v);
    });

    coverageTimer_ = new QTimer(this);
    coverageTimer_->setSingleShot(true);
    connect(coverageTimer_, &QTimer::timeout, this, &SolutionChart::coverView);
    painted_ = new ChartCurves(this, chart());
    // The columns follow the plot area, which the axes' labels resize.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { showCurves(); });

    followPalette();
    ShowPlot(MakePlot(TSolutionMatrix{}, 0, 0)); // empty axes and the hint
}

void SolutionChart::followPalette()
{
    ReadableWhenDisabled(DirectionField);
    dark_ = palette().color(QPalette::Window).lightnessF() < 0.5;
    QChart* c = chart();
    // A change of theme also restyles the axes and series already there, so changeEvent builds the
    // plot again when dark_ flips.
    c->setTheme(dark_ ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    // The view's own chart: a chart handed to setChart would release, not
    // delete, the one the view made.
    c->setMargins(QMargins(2, 2, 14, 2)); // room for the last label's overhang
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setBackgroundRoundness(0);
}

void SolutionChart::resizeEvent(QResizeEvent* event)
{
    // Before the window first appears its size is not yet its own: the tab
    // widget lays its pages out as it is shown, and the window manager's
    // frame then takes its share. Each layout of the axes' labels costs
    // about as much as the rest of the window's start, so the chart waits
    // and is laid out once, at the size the window appears at.
    QWindow* const shown = window()->windowHandle();
    if (!appeared_ && shown && !shown->isExposed()) {
        layoutWaits_ = true;
        if (waitsFor_ != shown) {
            if (waitsFor_) waitsFor_->removeEventFilter(this);
            waitsFor_ = shown;
            shown->installEventFilter(this);
        }
        return;
    }
    if (shown) appeared_ = true;
    layOut(event);
}

void SolutionChart::layOut(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    scheduleCoverage(kCoverAfterMs);
    if (field_) QTimer::singleShot(0, this, [this] { refield(); }); // once the plot area follows
}

void SolutionChart::SettleLayout()
{
    if (!std::exchange(layoutWaits_, false)) return;
    if (waitsFor_) waitsFor_->removeEventFilter(this);
    waitsFor_ = nullptr;
    QResizeEvent resized(size(), QSize(-1, -1));
    layOut(&resized);
}

bool SolutionChart::eventFilter(QObject* watched, QEvent* event)
{
    // The window's first expose, before anything of it is painted.
    if (event->type() == QEvent::Expose && watched == waitsFor_ && waitsFor_->isExposed()) {
        appeared_ = true;
        SettleLayout();
    }
    return QChartView::eventFilter(watched, event);
}

void SolutionChart::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        const bool was = dark_;
        followPalette();
        // ShowPlot returns to the whole run and drops the field, so followField has to make the
        // field again. Without a run there is no session to make it from.
        if (dark_ != was) {
            ShowPlot(plot_);
            if (run_) followField();
        }
    }
}

void SolutionChart::ShowRun(const LastRun& run)
{
    // The trajectory shown stays, paler, while the system and the plane do.
    const IntegratorSession& now = run.Session();
    const bool same = run_ == &run && now.NumEq == shownNumEq_ && now.FormulaTexts == shownFormulas_
                      && now.SolvedSystem == shownSystem_ && now.ParameterValues == shownParameters_;
    if (!same) earlier_.clear();
    else if (StartsApply() && !plot_.curves.empty()) {
        const PlotCurve& last = plot_.curves.front();
        // (A long run's phase curve has no points of its own: it is not kept.)
        if (!last.points.empty()) earlier_.push_back(Trajectory{last.points, std::move(backward_)});
        if (earlier_.size() > kEarlierTrajectories) earlier_.erase(earlier_.begin());
    }
    backward_.clear();
    shownNumEq_ = now.NumEq;
    shownFormulas_ = now.FormulaTexts;
    shownParameters_ = now.ParameterValues;
    shownSystem_ = now.SolvedSystem;
    run_ = &run;
    const int numEq = run.Session().NumEq;
    // The same choice if this run has it, else x.
    const QString chosen = HorizontalAxis->currentText();
    const QSignalBlocker quiet(HorizontalAxis);
    HorizontalAxis->clear();
    for (const std::string& name : HorizontalChoices(numEq)) HorizontalAxis->addItem(QString::fromStdString(name));
    HorizontalAxis->setCurrentIndex(std::max(0, HorizontalAxis->findText(chosen)));
    replot();
}

// Needs run_ to be set: ShowRun sets it just before, and the axis handler checks it. The view goes
// back to the whole run, as the shares mean something else on new axes.
void SolutionChart::replot()
{
    const IntegratorSession& s = run_->Session();
    ShowPlot(MakePlot(s.Solution, s.NumReturn, s.NumEq, run_->Trace(), std::max(0, HorizontalAxis->currentIndex()),
                      Separator()));
    followField();
}

// Makes the field for the current run and plane, if there is one, and sets the check box and the
// menu to match.
void SolutionChart::followField()
{
    field_.reset();
    if (run_ && run_->HasRun() && !plot_.curves.empty())
        field_ = std::make_unique<PhaseField>(run_->Session(), std::max(0, HorizontalAxis->currentIndex()));
    const bool applies = field_ && field_->Applies();
    DirectionField->setEnabled(applies);
    DirectionField->setToolTip(applies ? QStringLiteral("Arrows along the right-hand sides over the view")
                               : field_ ? QString::fromStdString(field_->Why())
                                        : QStringLiteral("No run to show a field of"));
    // A field that does not apply was kept just long enough to give its reason for the tooltip.
    // From here on a field_ that is set means one that applies, which StartsApply in the next line
    // counts on.
    if (!applies) field_.reset();
    if (StartsApply()) addAction(ClearTrajectoriesAction);
    else removeAction(ClearTrajectoriesAction);
    refield();
}

// The visible part in real values: shares become display values on the fitted axes and then go
// back through FromDisplay. Vertically it follows the left axis.
PhaseCoverage::Box SolutionChart::viewBox() const
{
    const auto real = [](const PlotAxis& a, double share) { return a.FromDisplay(a.min + share * (a.max - a.min)); };
    return {real(plot_.x, view_.x0), real(plot_.x, view_.x1), real(plot_.left, view_.y0), real(plot_.left, view_.y1)};
}

void SolutionChart::refield()
{
    // Emptied first, so that an unticked box, a missing field or a plot area without size leaves
    // no old marks behind.
    fieldView_ = {};
    const QRectF area = chart()->plotArea();
    if (field_ && DirectionField->isChecked() && !area.isEmpty())
        fieldView_ = field_->Over(viewBox(), area.width(), area.height());
    // Named for those who cannot see the marks.
    QString description = chart()->title();
    if (!fieldView_.equilibria.empty()) {
        const std::string sep = Separator();
        QStringList each;
        for (const Equilibrium& e : fieldView_.equilibria)
            each << QStringLiteral("(%1, %2) %3")
                        .arg(QString::fromStdString(platform::FloatToStrDigits(e.u, 6, sep)),
                             QString::fromStdString(platform::FloatToStrDigits(e.v, 6, sep)),
                             QString::fromLatin1(EquilibriumName(e.kind)));
        if (!description.isEmpty()) description += QStringLiteral(" ");
        description += QStringLiteral("Equilibria: ") + each.join(QStringLiteral("; "));
    }
    // Written again on each call from the chart's title, so equilibria of an earlier view do not
    // pile up in it.
    setAccessibleDescription(description);
    painted_->Changed();
}

bool SolutionChart::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) SettleLayout(); // a grab before the window appears
    if (event->type() == QEvent::ToolTip && !fieldView_.equilibria.empty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRectF area = chart()->plotArea();
        const QPointF at = chart()->mapFromScene(mapToScene(help->pos()));
        const double xMin = xAxis_->min(), xMax = xAxis_->max(), yMin = leftAxis_->min(), yMax = leftAxis_->max();
        const std::string sep = Separator();
        for (const Equilibrium& e : fieldView_.equilibria) {
            const QPointF p(area.left() + (plot_.x.ToDisplay(e.u) - xMin) / (xMax - xMin) * area.width(),
                            area.bottom() - (plot_.left.ToDisplay(e.v) - yMin) / (yMax - yMin) * area.height());
            if (QLineF(p, at).length() > 8) continue;
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Equilibrium (%1, %2): %3")
                                   .arg(QString::fromStdString(platform::FloatToStrDigits(e.u, 6, sep)),
                                        QString::fromStdString(platform::FloatToStrDigits(e.v, 6, sep)),
                                        QString::fromLatin1(EquilibriumName(e.kind))),
                               this);
            return true;
        }
        QToolTip::hideText();
    }
    return QChartView::viewportEvent(event);
}

void SolutionChart::ShowPlot(const PlotData& plot)
{
    plot_ = plot;
    view_ = View{};
    coverage_.clear();
    coverageImages_.clear();
    field_.reset();
    fieldView_ = {};
    QChart* c = chart();
    c->removeAllSeries();
    curveSeries_.clear();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    QFont small = font();
    small.setPixelSize(10);
    c->legend()->setFont(small);
    c->setTitleFont(small);

    xAxis_ = NewAxis(QString::fromStdString(plot.horizontalName), plot.x, small);
    leftTitle_ = plot.hasRightAxis ? QStringLiteral("y (left)")
                 : plot.curves.size() == 1 ? QString::fromStdString(plot.curves[0].name)
                                           : QStringLiteral("y");
    leftAxis_ = NewAxis(leftTitle_, plot.left, small);
    c->addAxis(xAxis_, Qt::AlignBottom);
    c->addAxis(leftAxis_, Qt::AlignLeft);
    rightAxis_ = nullptr;
    if (plot.hasRightAxis) {
        rightAxis_ = NewAxis(QStringLiteral("y (right)"), plot.right, small);
        c->addAxis(rightAxis_, Qt::AlignRight);
    }
    if (plot.curves.empty())
        c->setTitle(run_ ? QStringLiteral("Nothing to plot against %1 alone: choose another horizontal axis")
                               .arg(QString::fromStdString(plot.horizontalName))
                         : QString::fromLatin1(kHint));
    else
        c->setTitle(QString());
    setAccessibleDescription(c->title());

    for (const PlotCurve& curve : plot.curves) {
        const PlotAxis& vertical = curve.onRightAxis ? plot.right : plot.left;
        QCategoryAxis* verticalAxis = curve.onRightAxis ? rightAxis_ : leftAxis_;
        const QColor colour = CurveColour(curve.component, dark_);
        auto* series = new QLineSeries;
        curveSeries_.push_back(series);
        series->setName(QString::fromStdString(curve.name)
                        + (curve.onRightAxis ? QStringLiteral(" (right)") : QString()));
        // Curves against x get what the view shows (showCurves); long
        // others are painted by painted_, the series naming them in the legend.
        if (!plot.alongX && !curve.fromCoverage && curve.points.size() <= kSeriesPoints) {
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(curve.points.size()));
            for (const auto& [x, y] : curve.points) points.append({plot.x.ToDisplay(x), vertical.ToDisplay(y)});
            series->replace(points);
        }
        QPen pen(colour);
        pen.setWidthF(2);
        series->setPen(pen);
        c->addSeries(series);
        series->attachAxis(xAxis_);
        series->attachAxis(verticalAxis);
        // The returned rows, where there are few enough to tell apart.
        if (curve.marks.size() <= 12) {
            auto* marks = new QScatterSeries;
            marks->setName(series->name());
            marks->setMarkerSize(7);
            marks->setColor(colour);
            marks->setBorderColor(colour);
            QList<QPointF> rows;
            for (const auto& [x, y] : curve.marks) rows.append({plot.x.ToDisplay(x), vertical.ToDisplay(y)});
            marks->replace(rows);
            c->addSeries(marks);
            marks->attachAxis(xAxis_);
            marks->attachAxis(verticalAxis);
            for (QLegendMarker* m : c->legend()->markers(marks)) m->setVisible(false);
        }
    }
    c->legend()->setVisible(!plot.curves.empty());
    showCurves();
    painted_->Changed();
    scheduleCoverage(0);
}

void SolutionChart::showCurves()
{
    if (!plot_.alongX || !xAxis_ || curveSeries_.size() != plot_.curves.size()) return;
    const QRectF area = chart()->plotArea();
    // Device pixel columns: those of the screen, or of the image being copied.
    const double ratio = columnsRatio_ > 0 ? columnsRatio_ : devicePixelRatioF();
    const ViewColumns columns{xAxis_->min(), xAxis_->max(), area.left() * ratio, std::max(1.0, area.width() * ratio)};
    for (std::size_t i = 0; i < curveSeries_.size(); ++i) {
        const PlotCurve& curve = plot_.curves[i];
        if (curve.fromCoverage) continue;
        const PlotAxis& vertical = curve.onRightAxis ? plot_.right : plot_.left;
        const std::vector<std::pair<double, double>> shown = ShownPoints(curve.points, plot_.x, vertical, columns);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(shown.size()));
        for (const auto& [x, y] : shown) points.append({x, y});
        curveSeries_[i]->replace(points);
    }
}

bool SolutionChart::coverageFits() const
{
    // Compares with the view and area that were asked for, not with the slightly wider view
    // covered. Exact comparison works because both are plain copies of the values.
    return !coverage_.empty() && coverageAsked_ == view_ && coverageArea_ == chart()->plotArea();
}

SolutionChart::View SolutionChart::coveredView(QSize* cells) const
{
    // The plot area widened to whole device pixels, so that the image of
    // the coverage lands on them one to one; two cells a pixel each way.
    const QRectF area = chart()->plotArea();
    const qreal ratio = devicePixelRatioF();
    // With a ratio of 1.5, a left edge at 10.3 is device pixel 15.45 and moves out to 15; a right
    // edge at 110.2 is 165.3 and moves out to 166. That makes 151 device pixels and 302 cells.
    const double left = std::floor(area.left() * ratio) / ratio, right = std::ceil(area.right() * ratio) / ratio;
    const double top = std::floor(area.top() * ratio) / ratio, bottom = std::ceil(area.bottom() * ratio) / ratio;
    *cells = QSize(2 * std::max(1, qRound((right - left) * ratio)), 2 * std::max(1, qRound((bottom - top) * ratio)));
    // The edges now lie up to a device pixel outside the area, so the view returned reaches past
    // view_ by the same share. Without that the image would be slightly out of scale with the
    // curves.
    const double w = view_.x1 - view_.x0, h = view_.y1 - view_.y0;
    return {view_.x0 + (left - area.left()) / area.width() * w, view_.x0 + (right - area.left()) / area.width() * w,
            view_.y0 + (area.bottom() - bottom) / area.height() * h, view_.y0 + (area.bottom() - top) / area.height() * h};
}

// Repaints in any case, but asks for a new run just where a curve is drawn from coverage. Starting
// a running timer begins its wait again, so a burst of wheel steps ends in one run after the last.
void SolutionChart::scheduleCoverage(int afterMs)
{
    painted_->Changed();
    const bool wanted = std::any_of(plot_.curves.begin(), plot_.curves.end(),
                                    [](const PlotCurve& c) { return c.fromCoverage; });
    if (!wanted || !rerun_ || !run_) return;
    coverageTimer_->start(afterMs);
}

void SolutionChart::coverView()
{
    if (rerunning_ || !run_ || coverageFits()) return;
    if (chart()->plotArea().isEmpty()) return;
    QSize cells;
    const View covered = coveredView(&cells);
    PlotTrace trace;
    trace.CoverPhases(CoverageGrids(plot_, std::max(0, HorizontalAxis->currentIndex()), covered.x0, covered.x1,
                                    covered.y0, covered.y1, cells.width(), cells.height()));
    const View asked = view_;
    const QRectF area = chart()->plotArea();
    // One image for all, a pixel for each pixel of the plot area.
    const QSize pixels((cells.width() + 1) / 2, (cells.height() + 1) / 2);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const auto paint = [&](int x, int y, QRgb colour) {
        reinterpret_cast<QRgb*>(image.scanLine(pixels.height() - 1 - y))[x] = colour;
    };
    // The run's own coverage of each orbit, where it is as fine as the
    // view's pixels: the whole run's view, or less of it, needs no second run.
    const auto fromRun = [&](const PhaseCoverage& grid) {
        const OrbitCoverage* orbit = run_->Trace().Orbit(grid.Horizontal(), grid.Vertical());
        const PhaseCoverage::Box& b = grid.Area();
        return orbit && orbit->FineFor({b.x0, b.x1, b.y0, b.y1}, pixels.width(), pixels.height()) ? orbit : nullptr;
    };
    if (std::all_of(trace.Coverage().begin(), trace.Coverage().end(), fromRun)) {
        for (const PhaseCoverage& grid : trace.Coverage()) {
            const QRgb colour = CurveColour(grid.Vertical(), dark_).rgba();
            const PhaseCoverage::Box& b = grid.Area();
            fromRun(grid)->ForEachPixel({b.x0, b.x1, b.y0, b.y1}, pixels.width(), pixels.height(),
                                        [&](int x, int y) { paint(x, y, colour); });
        }
    } else {
        rerunning_ = true;
        const bool ran = rerun_(trace);
        rerunning_ = false;
        if (!ran) return; // cancelled: the coverage shown stays
        // The cells are half a pixel each way, and a pixel is painted where
        // its own cells or the nearest of its neighbours' were covered, a
        // line two pixels wide.
        for (const PhaseCoverage& grid : trace.Coverage()) {
            const QRgb colour = CurveColour(grid.Vertical(), dark_).rgba();
            grid.ForEachCovered([&](int col, int row) {
                const int x0 = (col - 1) >> 1, y0 = (row - 1) >> 1;
                for (int y = std::max(y0, 0); y <= y0 + 1 && y < pixels.height(); ++y)
                    for (int x = std::max(x0, 0); x <= x0 + 1 && x < pixels.width(); ++x) paint(x, y, colour);
            });
        }
    }
    coverage_ = trace.Coverage();
    coverageAsked_ = asked;
    coverageArea_ = area;
    coverageView_ = covered;
    coverageImages_ = {std::move(image)};
    painted_->Changed();
    // The view moved on during the run: cover it too.
    if (!coverageFits()) scheduleCoverage(kCoverAfterMs);
}

void SolutionChart::applyView()
{
    scheduleCoverage(kCoverAfterMs);
    refield();
    // Each change of an axis maps every point of its series again: the
    // curves against x go empty while the axes change, and get the new
    // view's points once.
    if (plot_.alongX)
        for (QLineSeries* series : curveSeries_) series->clear();
    if (view_ == View{}) {
        // The whole run: the axes as fitted to it.
        SetTicks(xAxis_, QString::fromStdString(plot_.horizontalName), plot_.x);
        SetTicks(leftAxis_, leftTitle_, plot_.left);
        if (rightAxis_) SetTicks(rightAxis_, QStringLiteral("y (right)"), plot_.right);
    } else {
        SetTicks(xAxis_, QString::fromStdString(plot_.horizontalName), HorizontalShownSpan(plot_.x, view_.x0, view_.x1));
        SetTicks(leftAxis_, leftTitle_, ShownSpan(plot_.left, view_.y0, view_.y1, 5));
        if (rightAxis_) SetTicks(rightAxis_, QStringLiteral("y (right)"), ShownSpan(plot_.right, view_.y0, view_.y1, 5));
    }
    showCurves();
}

// Scales the view about a point given as a share of what is shown, which stays where it is. From a
// view of 0 to 1, a factor of 0.8 at 0.25 gives 0.05 to 0.85, with 0.25 still a quarter of the way
// across. Factors below 1 zoom in.
void SolutionChart::Zoom(double factor, double atX, double atY)
{
    const double w = view_.x1 - view_.x0, h = view_.y1 - view_.y0;
    // One factor serves both directions, so the narrower side limits zooming in and the wider one
    // zooming out. At the whole run, where both are 1, it may lie between 0.000001 and 4.
    factor = std::clamp(factor, kNarrowest / std::min(w, h), kWidest / std::max(w, h));
    const double cx = view_.x0 + atX * w, cy = view_.y0 + atY * h;
    view_ = {cx - atX * w * factor, cx + (1 - atX) * w * factor, cy - atY * h * factor, cy + (1 - atY) * h * factor};
    applyView();
}

// Moves by shares of what is shown, not of the whole run, so a step looks the same at any zoom. At
// the limits the view just touches the run's edge: from 0.2 to 0.7 it can move between -0.7 and
// +0.8.
void SolutionChart::Pan(double dx, double dy)
{
    const double w = view_.x1 - view_.x0, h = view_.y1 - view_.y0;
    // Never so far that the whole run is out of sight.
    dx = std::clamp(dx * w, -view_.x1, 1 - view_.x0);
    dy = std::clamp(dy * h, -view_.y1, 1 - view_.y0);
    view_ = {view_.x0 + dx, view_.x1 + dx, view_.y0 + dy, view_.y1 + dy};
    applyView();
}

void SolutionChart::ResetView()
{
    view_ = View{};
    applyView();
}

QPointF SolutionChart::shareOf(const QPointF& viewPos) const
{
    const QRectF area = chart()->plotArea();
    const QPointF p = chart()->mapFromScene(mapToScene(viewPos.toPoint()));
    // Without a plot area there is nothing to divide by, and the middle is a harmless answer.
    // Elsewhere positions over titles or margins count as the nearest edge of the plot.
    if (area.width() <= 0 || area.height() <= 0) return {0.5, 0.5};
    return {std::clamp((p.x() - area.left()) / area.width(), 0.0, 1.0),
            std::clamp((area.bottom() - p.y()) / area.height(), 0.0, 1.0)};
}

void SolutionChart::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) return QChartView::wheelEvent(event);
    const QPointF at = shareOf(event->position());
    // A usual wheel notch is 120 units, so one notch up gives 0.8 and one down 1.25, which cancel
    // out. Touchpads send smaller steps and zoom in proportion.
    Zoom(std::pow(0.8, delta / 120.0), at.x(), at.y());
    event->accept();
}

void SolutionChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QChartView::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    moved_ = false;
    // pressedAt_ stays, to measure how far the pointer has strayed from the press; dragFrom_ moves
    // along with the drag.
    dragFrom_ = pressedAt_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void SolutionChart::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) return QChartView::mouseMoveEvent(event);
    // A few pixels' wobble is still a click; past them the drag pans all the way.
    if (!moved_ && QLineF(pressedAt_, event->position()).length() < kClickSlop) return event->accept();
    moved_ = true;
    const QRectF area = chart()->plotArea();
    const QPointF moved = event->position() - dragFrom_;
    dragFrom_ = event->position();
    // The view moves against the pointer so that the plot moves with it. The vertical sign is the
    // other way round because screen y grows downwards and the view's shares grow upwards.
    if (area.width() > 0 && area.height() > 0) Pan(-moved.x() / area.width(), moved.y() / area.height());
    event->accept();
}

void SolutionChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_) return QChartView::mouseReleaseEvent(event);
    dragging_ = false;
    unsetCursor();
    // A click: once it is clear that no double click follows.
    if (!moved_ && StartsApply() && chart()->plotArea().contains(chart()->mapFromScene(mapToScene(event->position().toPoint())))) {
        clickedAt_ = event->position();
        clickTimer_->start(QApplication::doubleClickInterval());
    }
    event->accept();
}

void SolutionChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QChartView::mouseDoubleClickEvent(event);
    // The first click's release has already started the timer, so it is stopped before it can
    // start a run. dragging_ stays false here, so the second release goes to the base class and
    // starts nothing.
    clickTimer_->stop();
    ResetView();
    event->accept();
}

// Tells whether a point in the plot fixes all the starting values: both ys of a two-equation
// system, or x0 and y1 of a single equation. For the latter it needs field_, so the answer is no
// between ShowPlot and followField.
bool SolutionChart::StartsApply() const
{
    if (!run_ || !run_->HasRun() || plot_.curves.size() != 1) return false;
    const int h = std::max(0, HorizontalAxis->currentIndex());
    // A plane of two ys, or y1 alone against x where its slope field applies.
    return h > 0 ? run_->Session().NumEq == 2 : run_->Session().NumEq == 1 && field_ != nullptr;
}

// Gives the real values under a viewport position, rounded so that the boxes get short numbers.
// Nothing is limited to the plot area here; callers pass a point inside it.
std::pair<double, double> SolutionChart::StartAt(const QPointF& viewPos) const
{
    const QRectF area = chart()->plotArea();
    const QPointF p = chart()->mapFromScene(mapToScene(viewPos.toPoint()));
    const double sx = (p.x() - area.left()) / area.width(), sy = (area.bottom() - p.y()) / area.height();
    const auto real = [](const PlotAxis& a, double share) { return a.FromDisplay(a.min + share * (a.max - a.min)); };
    const PhaseCoverage::Box box = viewBox();
    // Rounded to the power of ten below a pixel's size in each direction.
    const auto round = [](double value, double perPixel) {
        if (!(perPixel > 0) || !std::isfinite(perPixel)) return value;
        // With 0.037 per pixel, log10 is about -1.43, its floor is -2 and q is 0.01, so 1.23456
        // becomes 1.23. The rounding moves the point by less than a pixel. A pixel size of zero,
        // infinity or NaN leaves the value as it was.
        const double q = std::pow(10.0, std::floor(std::log10(perPixel)));
        const double r = std::round(value / q) * q;
        // The division can overflow for a huge value and a tiny step; the unrounded value is used
        // then.
        return std::isfinite(r) ? r : value;
    };
    const double u = real(plot_.x, view_.x0 + sx * (view_.x1 - view_.x0));
    const double v = real(plot_.left, view_.y0 + sy * (view_.y1 - view_.y0));
    return {round(u, std::fabs(box.x1 - box.x0) / area.width()), round(v, std::fabs(box.y1 - box.y0) / area.height())};
}

// Has to come after ShowRun for the same run, which empties backward_. The next ShowRun moves
// these points into earlier_ along with their curve, or drops them.
void SolutionChart::ShowBackward(std::vector<std::pair<double, double>> points)
{
    backward_ = std::move(points);
    painted_->Changed();
}

// The current curve and its backward part stay; just the paler ones from before go.
void SolutionChart::ClearTrajectories()
{
    earlier_.clear();
    painted_->Changed();
}

void SolutionChart::keyPressEvent(QKeyEvent* event)
{
    constexpr double kZoomStep = 0.8, kPanStep = 0.1;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: Zoom(kZoomStep); break;
    case Qt::Key_Minus: Zoom(1 / kZoomStep); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const double dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        const double dy = event->key() == Qt::Key_Down ? -1 : event->key() == Qt::Key_Up ? 1 : 0;
        // Where no trajectory can be started there is no mark to move, and Shift with an arrow
        // pans like the arrow alone.
        if ((event->modifiers() & Qt::ShiftModifier) && StartsApply()) {
            // Shift moves the start mark, a twentieth of the view a press.
            mark_ = {std::clamp(mark_.x() + dx * kMarkStep, 0.0, 1.0), std::clamp(mark_.y() + dy * kMarkStep, 0.0, 1.0)};
            painted_->Changed();
        } else {
            Pan(dx * kPanStep, dy * kPanStep);
        }
        break;
    }
    case Qt::Key_Home: ResetView(); break;
    case Qt::Key_Z:
        if (!(event->modifiers() & Qt::ControlModifier)) return QChartView::keyPressEvent(event);
        // Takes back the newest of the earlier trajectories; with none left the key does nothing.
        if (!earlier_.empty()) earlier_.pop_back();
        painted_->Changed();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!StartsApply()) return QChartView::keyPressEvent(event);
        {
            const QRectF area = chart()->plotArea();
            const QPointF at(area.left() + mark_.x() * area.width(), area.bottom() - mark_.y() * area.height());
            // The mark is turned into a viewport position so that StartAt treats it as it does a
            // click, with the same rounding.
            const auto [u, v] = StartAt(mapFromScene(chart()->mapToScene(at)));
            emit StartRequested(u, v);
        }
        break;
    default: return QChartView::keyPressEvent(event);
    }
    event->accept();
}

QImage SolutionChart::Image()
{
    SettleLayout();
    const qreal ratio = std::max({devicePixelRatioF(), qreal(1), qreal(kCopyWidth) / std::max(1, width())});
    QPixmap pixmap(QSize(qCeil(width() * ratio), qCeil(height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(chart()->backgroundBrush().color());
    // The curves for the image's pixel columns, then for the screen's again.
    columnsRatio_ = ratio;
    showCurves();
    // QWidget::render draws at the pixmap's ratio: text and curves stay sharp.
    QWidget::render(&pixmap);
    columnsRatio_ = 0;
    showCurves();
    return pixmap.toImage();
}

} // namespace odesolve
