#pragma once
// The plot of the last successful run: every component against the chosen
// horizontal component (x, or a y for a phase portrait), with a legend and
// fitted axes. Before the first run it shows empty axes and a hint; its
// context menu copies the plot to the clipboard as an image.

#include "odesolve/plot_data.h"
#include "odesolve/session.h"

#include <QtCharts/QChartView>

class QComboBox;

class SolutionChart : public QChartView {
    Q_OBJECT
public:
    explicit SolutionChart(QWidget* parent = nullptr);

    // Draws `plot` as it is.
    void ShowPlot(const PlotData& plot);
    // Keeps the run's rows and draws them against the chosen horizontal axis.
    void ShowRun(const IntegratorSession& run);

    // "x", "y1", ...: the horizontal axis; kept between runs while the run
    // has that component. Laid out by the window above the plot.
    QComboBox* HorizontalAxis;
    QAction* CopyImageAction;

    static constexpr const char* kHint = "Press Button1 to plot the solution";

private:
    void replot();

    TSolutionMatrix rows_{};
    int numReturn_ = 0;
    int numEq_ = 0;
    bool hasRun_ = false;
};
