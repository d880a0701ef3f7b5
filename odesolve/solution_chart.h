#pragma once
// The plot of the last successful run: one curve per equation against x,
// with a legend and labelled axes.

#include "odesolve/plot_data.h"

#include <QtCharts/QChartView>

class SolutionChart : public QChartView {
    Q_OBJECT
public:
    explicit SolutionChart(QWidget* parent = nullptr);

    void ShowPlot(const PlotData& plot);
};
