#pragma once
// The "Table" tab: every component of every returned row of the last
// successful run, to read and to copy (Ctrl+C, or "Copy" and "Copy all" in
// the context menu), and below it "Check accuracy" with its estimate.

#include "odesolve/run/last_run.h"
#include "odesolve/window/tab_contents.h"

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QAction;
class QFont;
class QLabel;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QTableView;

namespace odesolve {

class SolutionTable : public QWidget {
    Q_OBJECT
public:
    // Made with Later contents, the tab has its grid and controls once
    // Build() is called (or it is first shown): the pointers below are null
    // until then.
    explicit SolutionTable(QWidget* parent = nullptr, TabContents contents = TabContents::Now);
    void Build();
    bool Built() const { return Grid != nullptr; }

    // Shows the last run, which the caller keeps (and shows again when it
    // changes); the estimate of an earlier run goes.
    void ShowRun(const LastRun& run);
    bool HasRun() const { return run_ && run_->HasRun(); }

    // The accuracy estimate beside the table ("" clears it).
    void ShowEstimate(const QString& text);

    // The selected cells (the rows and columns they span), with a header
    // line; one cell alone is just its value.
    QString SelectedText() const;
    QString AllText() const;

    // What a cell shows at its column's width: its whole value (the fewest
    // digits that read back to it), or rounded to the digits that fit when the
    // columns share a narrow tab (its tooltip, a copy and the accessible name
    // keep every digit).
    QString ShownText(int row, int column) const;
    // The same for `room` pixels of text in `font`, as the grid paints it.
    QString FittedText(int row, int column, const QFont& font, int room) const;

    QTableView* Grid = nullptr;
    QPushButton* CheckAccuracy = nullptr;
    QLabel* Estimate = nullptr;
    QScrollArea* EstimateArea = nullptr; // the estimate, scrolled where it is taller than its share
    QAction* CopyAction = nullptr;
    QAction* CopyAllAction = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString textOf(const std::vector<int>& rows, const std::vector<int>& columns) const;
    // Measures the columns' natural and least widths for the grid's font.
    void measureColumns();
    // Sets the column widths for the grid's present width.
    void fitColumns();
    // The estimate's height: its text's, up to half the tab.
    void fitEstimate();
    // A cell's pixels beside its text: the style's margins and the grid line.
    int cellPadding() const;

    QStandardItemModel* model_ = nullptr;
    const LastRun* run_ = nullptr;
    std::string sep_ = ".";
    std::vector<int> natural_, least_; // measured for the run shown
    // Each cell's text in the grid's font, row by row, and the room it is for.
    mutable std::vector<std::pair<int, QString>> fitted_;
};

} // namespace odesolve
