#include "odesolve/solution_chart.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace {

QValueAxis* NewAxis(const QString& title, const AxisRange& range, const QFont& font)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(font);
    axis->setLabelsFont(font);
    axis->setLabelFormat(QStringLiteral("%.4g")); // tiny and huge values in E notation
    axis->setTickCount(5);
    axis->setRange(range.min, range.max);
    axis->applyNiceNumbers(); // round tick values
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
    c->setMargins(QMargins(2, 2, 2, 2));
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setBackgroundRoundness(0);
    c->setLocalizeNumbers(true); // axis labels in the user's locale, as the memo
}

void SolutionChart::ShowPlot(const PlotData& plot)
{
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    QFont small = font();
    small.setPixelSize(10);
    c->legend()->setFont(small);
    if (plot.curves.empty()) return;

    auto* xAxis = NewAxis(QStringLiteral("x"), plot.x, small);
    auto* yAxis = NewAxis(plot.hasRightAxis ? QStringLiteral("y (left)") : QStringLiteral("y"), plot.left, small);
    c->addAxis(xAxis, Qt::AlignBottom);
    c->addAxis(yAxis, Qt::AlignLeft);
    QValueAxis* rightAxis = nullptr;
    if (plot.hasRightAxis) {
        rightAxis = NewAxis(QStringLiteral("y (right)"), plot.right, small);
        c->addAxis(rightAxis, Qt::AlignRight);
    }
    for (const PlotCurve& curve : plot.curves) {
        auto* series = new QLineSeries;
        series->setName(QString::fromStdString(curve.name)
                        + (curve.onRightAxis ? QStringLiteral(" (right)") : QString()));
        series->setPointsVisible(curve.points.size() <= 12);
        for (const auto& [x, y] : curve.points) series->append(x, y);
        c->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(curve.onRightAxis ? rightAxis : yAxis);
    }
}
