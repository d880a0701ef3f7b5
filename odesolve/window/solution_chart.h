#pragma once
// The plot of the last successful run: every component against the chosen
// horizontal component (x, or a y for a phase portrait), through every step
// the run kept for it, the returned rows marked, with a legend and fitted
// axes. Before the first run it shows empty axes and a hint. The wheel zooms
// about the cursor, a drag with the left button pans, and a double click,
// Home or "Reset view" shows the whole run again; with the focus, + and -
// zoom and the arrows pan. Its context menu copies the view as an image.

#include "odesolve/run/last_run.h"
#include "odesolve/display/phase_field.h"
#include "odesolve/display/plot_data.h"

#include <QPointer>
#include <QtCharts/QChartView>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QCategoryAxis;

class QLineSeries;
class QTimer;
class QWindow;

namespace odesolve {

class SolutionChart : public QChartView {
    Q_OBJECT
public:
    // The horizontal-axis choice and the field's check box are made as
    // children of controlsParent, where the window lays them out.
    explicit SolutionChart(QWidget* controlsParent = nullptr, QWidget* parent = nullptr);

    // Draws `plot` as it is, the whole of it.
    void ShowPlot(const PlotData& plot);
    // Shows the last run, which the caller keeps (and shows again when it
    // changes), against the chosen horizontal axis, the whole of it.
    void ShowRun(const LastRun& run);

    // The part of the plot shown, as shares of the whole run's axes: x from
    // left to right, y from bottom to top; {0, 1, 0, 1} is the whole.
    struct View {
        double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        bool operator==(const View&) const = default;
    };
    View CurrentView() const { return view_; }
    // Zooms by `factor` (below 1 zooms in) about a point given as shares of the view.
    void Zoom(double factor, double atX = 0.5, double atY = 0.5);
    // Moves the view by shares of its own size (positive: right and up).
    void Pan(double dx, double dy);
    void ResetView();

    // The plot as shown, at least kCopyWidth pixels wide and at least at the
    // screen's pixel ratio.
    QImage Image();
    static constexpr int kCopyWidth = 1200;

    // "x", "y1", ...: the horizontal axis; kept between runs while the run
    // has that component. Laid out by the window above the plot.
    QComboBox* HorizontalAxis;
    // Shows the direction field (or slope field) with the nullclines and
    // equilibria; disabled, its tooltip saying why, where no field applies.
    QCheckBox* DirectionField;
    // What the field shows of the current view (empty without a field).
    const FieldView& Field() const { return fieldView_; }
    QAction* CopyImageAction;
    QAction* ResetViewAction;
    QAction* ClearTrajectoriesAction; // the earlier trajectories go

    // In a plane of two ys, or a slope field: a click that does not drag,
    // or Enter (from the start mark, the view's centre unless Shift and the
    // arrows moved it), asks for a run from the point.
    bool StartsApply() const;
    // The point under viewPos, rounded to the view's resolution.
    std::pair<double, double> StartAt(const QPointF& viewPos) const;
    void ClearTrajectories();
    // Earlier runs of the same system in the same plane, drawn paler.
    static constexpr std::size_t kEarlierTrajectories = 20;
    struct Trajectory {
        std::vector<std::pair<double, double>> points;
        std::vector<std::pair<double, double>> backward; // from the same start, back in x
    };
    const std::vector<Trajectory>& Earlier() const { return earlier_; }
    // The run shown, from its start back in x over the same length: drawn
    // dashed until the next run.
    void ShowBackward(std::vector<std::pair<double, double>> points);
    const std::vector<std::pair<double, double>>& Backward() const { return backward_; }

signals:
    // (horizontal, vertical) to start from: the two starting values, or x0 and y1(x0).
    void StartRequested(double u, double v);

public:

    static constexpr const char* kHint = "Press Button1 to plot the solution";

    // Curves against a y of more points than this are painted by the chart
    // itself, not as series: a series keeps copies and outlines of its
    // points, a few MiB for a long curve. Curves against x are series of
    // what the view shows, at most a few points a pixel column.
    static constexpr std::size_t kSeriesPoints = 2048;

    // Runs the last run again into `trace` (its coverage planned), as
    // Button1 does; false if it did not run to the end. A long run's phase
    // plot is drawn from such a run's coverage of every step, at the view's
    // resolution: again when the view, its size or the horizontal axis changes.
    using Rerun = std::function<bool(PlotTrace& trace)>;
    // The wait after a zoom, pan or resize before the view is covered anew.
    static constexpr int kCoverAfterMs = 200;
    void SetRerun(Rerun rerun) { rerun_ = std::move(rerun); }
    // What the chart paints beyond its series, for the tests: the plot's
    // curves that are not series.
    const PlotData& Plot() const { return plot_; }

    // Until its window first appears, the chart is laid out once, at the
    // size it appears at (see resizeEvent); what reads the plot area before
    // then lays it out now with this.
    void SettleLayout();
    const std::vector<PhaseCoverage>& Coverage() const { return coverage_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void replot();
    // The chart to the view's size, and what follows the plot area.
    void layOut(QResizeEvent* event);
    void followPalette();
    void applyView();
    // The curves against x as the view shows them, into their series.
    void showCurves();
    // Asks for coverage of the view if the plot needs it and has none that fits.
    void scheduleCoverage(int afterMs);
    // The field of the run against the chosen axis, and what it shows of the view.
    void followField();
    void refield();
    // The real values the view shows: across, and up on the left axis.
    PhaseCoverage::Box viewBox() const;
    void coverView();
    bool coverageFits() const;
    // The view as the coverage covers it, and its cells.
    View coveredView(QSize* cells) const;
    friend class ChartCurves;
    // A point of the view in shares of the plot area.
    QPointF shareOf(const QPointF& viewPos) const;

    const LastRun* run_ = nullptr;
    PlotData plot_;
    std::vector<QLineSeries*> curveSeries_; // one a curve, in plot_'s order
    double columnsRatio_ = 0; // device pixels a pixel for the curves' columns; 0: the screen's
    View view_;
    bool dark_ = false;
    QCategoryAxis* xAxis_ = nullptr;
    QCategoryAxis* leftAxis_ = nullptr;
    QCategoryAxis* rightAxis_ = nullptr;
    QString leftTitle_;
    bool dragging_ = false;
    bool moved_ = false;
    QPointF dragFrom_, pressedAt_, clickedAt_;
    static constexpr double kClickSlop = 4;
    QTimer* clickTimer_ = nullptr;
    std::vector<Trajectory> earlier_;
    QPointF mark_{0.5, 0.5}; // where Enter starts, as shares of the view
    static constexpr double kMarkStep = 0.05;
    std::vector<std::pair<double, double>> backward_;
    int shownNumEq_ = 0;
    TEquationTexts shownFormulas_{};
    TParameterValues shownParameters_{};
    IntegratorSession::RightHandSides shownSystem_{};

    Rerun rerun_;
    bool rerunning_ = false;
    bool appeared_ = false;    // its window has been exposed: each resize is laid out at once
    bool layoutWaits_ = false; // resized before then: laid out when painted or exposed,
    QPointer<QWindow> waitsFor_; // when this window is
    std::vector<PhaseCoverage> coverage_; // the phase curves' coverage, over coverageView_
    View coverageView_;  // as covered: the plot area widened to whole pixels
    View coverageAsked_; // the view it was made for,
    QRectF coverageArea_; // at this plot area
    std::vector<QImage> coverageImages_; // coverage_ drawn, one per curve
    QTimer* coverageTimer_ = nullptr;
    class ChartCurves* painted_ = nullptr; // the curves not drawn as series
    std::unique_ptr<PhaseField> field_;    // of the run shown, if it applies
    FieldView fieldView_;
};

// The colour of component `component` (1 for y1, ...) on a light or a dark
// background.
QColor CurveColour(int component, bool dark);

} // namespace odesolve
