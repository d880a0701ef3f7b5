/*
 * Draws a run's solution as line curves on a Qt chart that is emptied and rebuilt for each plot.
 * ShowRun keeps its own copy of the rows and counts, so a new choice in the HorizontalAxis box can
 * redraw them without the session. Both ways lead through replot, which has MakePlot work out
 * curves, ranges and ticks, and ShowPlot turns that result into axes and series. Until a run has
 * been kept, hasRun_ holds back redraws from the box.
 */
#include "odesolve/solution_chart.h"

#include "platform/localenumbers.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>

namespace {

// Ticks and labels are ours, so the axis shows them as given.
QCategoryAxis* NewAxis(const QString& title, const PlotAxis& range, const QFont& font)
{
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title + QString::fromStdString(range.offsetText));
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The start value comes before the ticks because a category axis measures its first category
    // from it. Ticks must come in ascending order with distinct labels: append silently drops one
    // that repeats a label or does not lie above the last.
    axis->setStartValue(range.min);
    for (const AxisTick& tick : range.ticks) axis->append(QString::fromStdString(tick.label), tick.value);
    axis->setRange(range.min, range.max);
    return axis;
}

} // namespace

SolutionChart::SolutionChart(QWidget* parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("Chart"));
    setAccessibleName(QStringLiteral("Solution plot"));
    setRenderHint(QPainter::Antialiasing);
    // The view's own chart: a chart handed to setChart would release, not
    // delete, the one the view made.
    QChart* c = chart();
    c->setMargins(QMargins(2, 2, 14, 2)); // room for the last label's overhang
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setBackgroundRoundness(0);

    HorizontalAxis = new QComboBox;
    HorizontalAxis->setObjectName(QStringLiteral("HorizontalAxis"));
    HorizontalAxis->setAccessibleName(QStringLiteral("Horizontal axis"));
    HorizontalAxis->addItem(QStringLiteral("x"));
    connect(HorizontalAxis, &QComboBox::currentIndexChanged, this, [this] {
        if (hasRun_) replot();
    });

    CopyImageAction = new QAction(QStringLiteral("Copy image"), this);
    // grab takes the widget as it is on screen, so the image has the view's current size, title
    // and legend.
    connect(CopyImageAction, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setImage(grab().toImage()); });
    addAction(CopyImageAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    ShowPlot(MakePlot(rows_, 0, 0)); // empty axes and the hint
}

void SolutionChart::ShowRun(const IntegratorSession& run)
{
    rows_ = run.Solution;
    numReturn_ = run.NumReturn;
    numEq_ = run.NumEq;
    hasRun_ = true;
    // The same choice if this run has it, else x.
    const QString chosen = HorizontalAxis->currentText();
    // Clearing and refilling the box changes its current index, and hasRun_ is already true here;
    // unblocked, those signals would redraw against a half-filled list. The one replot below does
    // the work.
    const QSignalBlocker quiet(HorizontalAxis);
    HorizontalAxis->clear();
    for (const std::string& name : HorizontalChoices(numEq_)) HorizontalAxis->addItem(QString::fromStdString(name));
    // findText gives -1 for a name that is gone: with y3 chosen and a new run of two equations,
    // the box falls back to entry 0, x.
    HorizontalAxis->setCurrentIndex(std::max(0, HorizontalAxis->findText(chosen)));
    replot();
}

void SolutionChart::replot()
{
    // The entry's position serves as the component's number, 0 for x and 2 for y2, so the box must
    // keep the order of the solution's columns.
    ShowPlot(MakePlot(rows_, numReturn_, numEq_, std::max(0, HorizontalAxis->currentIndex()),
                      platform::LocaleDecimalSeparator().toStdString()));
}

void SolutionChart::ShowPlot(const PlotData& plot)
{
    QChart* c = chart();
    c->removeAllSeries();
    // The chart gives up ownership of an axis it removes, so each is deleted here or it would leak
    // with every redraw. The series need no such step, as removeAllSeries deletes them.
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    QFont small = font();
    small.setPixelSize(10);
    c->legend()->setFont(small);
    c->setTitleFont(small);

    auto* xAxis = NewAxis(QString::fromStdString(plot.horizontalName), plot.x, small);
    const QString yTitle = plot.hasRightAxis ? QStringLiteral("y (left)")
                           : plot.curves.size() == 1 ? QString::fromStdString(plot.curves[0].name)
                                                     : QStringLiteral("y");
    auto* yAxis = NewAxis(yTitle, plot.left, small);
    c->addAxis(xAxis, Qt::AlignBottom);
    c->addAxis(yAxis, Qt::AlignLeft);
    QCategoryAxis* rightAxis = nullptr;
    if (plot.hasRightAxis) {
        rightAxis = NewAxis(QStringLiteral("y (right)"), plot.right, small);
        c->addAxis(rightAxis, Qt::AlignRight);
    }
    if (plot.curves.empty())
        c->setTitle(hasRun_ ? QStringLiteral("Nothing to plot against %1 alone: choose another horizontal axis")
                                  .arg(QString::fromStdString(plot.horizontalName))
                            : QString::fromLatin1(kHint));
    else
        c->setTitle(QString());
    setAccessibleDescription(c->title());

    for (const PlotCurve& curve : plot.curves) {
        auto* series = new QLineSeries;
        const PlotAxis& vertical = curve.onRightAxis ? plot.right : plot.left;
        series->setName(QString::fromStdString(curve.name)
                        + (curve.onRightAxis ? QStringLiteral(" (right)") : QString()));
        // Up to 12 points are marked singly; on longer curves the markers would run together.
        series->setPointsVisible(curve.points.size() <= 12);
        // Values are converted by the same axis the series is attached to below, since left and
        // right may be shown on different scales. Attaching works only once both the series and
        // the axis belong to the chart.
        for (const auto& [x, y] : curve.points) series->append(plot.x.ToDisplay(x), vertical.ToDisplay(y));
        c->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(curve.onRightAxis ? rightAxis : yAxis);
    }
    c->legend()->setVisible(!plot.curves.empty());
}
