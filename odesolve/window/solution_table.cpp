#include "odesolve/window/solution_table.h"

#include "odesolve/display/column_fit.h"
#include "odesolve/display/table_text.h"

#include "platform/floatconv.h"
#include "platform/localenumbers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Paints each cell with the text its column has room for; a cell that shows
// fewer digits than its value has gives the whole value as its tooltip.
class FittedCellDelegate : public QStyledItemDelegate {
public:
    FittedCellDelegate(const SolutionTable* table, QObject* parent) : QStyledItemDelegate(parent), table_(table) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        cell.text = table_->ShownText(index.row(), index.column());
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString whole = index.data().toString();
            if (table_->ShownText(index.row(), index.column()) != whole) {
                QToolTip::showText(event->globalPos(), whole, view->viewport(), view->visualRect(index));
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    const SolutionTable* table_;
};

} // namespace

SolutionTable::SolutionTable(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TablePage"));
    model_ = new QStandardItemModel(this);
    Grid = new QTableView;
    Grid->setObjectName(QStringLiteral("SolutionTable"));
    Grid->setAccessibleName(QStringLiteral("Solution table"));
    Grid->setModel(model_);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrows move among cells.
    Grid->setTabKeyNavigation(false);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 4);
    Grid->setItemDelegate(new FittedCellDelegate(this, Grid));
    Grid->viewport()->installEventFilter(this);

    CopyAction = new QAction(QStringLiteral("Copy"), Grid);
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    CopyAllAction = new QAction(QStringLiteral("Copy all"), Grid);
    Grid->addAction(CopyAction);
    Grid->addAction(CopyAllAction);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CopyAction, &QAction::triggered, this, [this] {
        const QString text = SelectedText();
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    });
    connect(CopyAllAction, &QAction::triggered, this, [this] {
        if (HasRun()) QGuiApplication::clipboard()->setText(AllText());
    });

    CheckAccuracy = new QPushButton(QStringLiteral("Check accuracy"));
    CheckAccuracy->setObjectName(QStringLiteral("CheckAccuracy"));
    CheckAccuracy->setAccessibleName(QStringLiteral("Check accuracy"));
    CheckAccuracy->setEnabled(false);
    Estimate = new QLabel;
    Estimate->setObjectName(QStringLiteral("Estimate"));
    Estimate->setAccessibleName(QStringLiteral("Accuracy estimate"));
    Estimate->setWordWrap(true);
    Estimate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Estimate->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The accuracy part below the grid, as high as its text and no more, so
    // that the grid has the tab's whole width for its columns.
    auto* accuracy = new QHBoxLayout;
    accuracy->addWidget(CheckAccuracy, 0, Qt::AlignTop);
    accuracy->addWidget(Estimate, 1);
    Estimate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Grid, 1);
    layout->addLayout(accuracy);
}

void SolutionTable::showEvent(QShowEvent* event)
{
    // Before the first run the grid names only x; its header is laid out
    // when the tab is first shown, not before the window appears.
    if (model_->columnCount() == 0) model_->setHorizontalHeaderLabels({QStringLiteral("x")});
    QWidget::showEvent(event);
}

void SolutionTable::ShowRun(const LastRun& last)
{
    run_ = &last;
    const IntegratorSession& run = last.Session();
    sep_ = platform::LocaleDecimalSeparator().toStdString();
    const int rows = std::clamp(run.NumReturn, 0, kMaxReturn) + 1;
    const std::vector<std::string> names = ColumnNames(run.NumEq);
    model_->clear();
    model_->setRowCount(rows);
    model_->setColumnCount(static_cast<int>(names.size()));
    QStringList headers;
    for (const std::string& n : names) headers << QString::fromStdString(n);
    model_->setHorizontalHeaderLabels(headers);
    QStringList rowNames;
    for (int r = 0; r < rows; ++r) {
        rowNames << QString::number(r);
        for (int c = 0; c < model_->columnCount(); ++c) {
            auto* item = new QStandardItem(QString::fromStdString(CellText(run.Solution, r, c, sep_)));
            item->setEditable(false);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model_->setItem(r, c, item);
        }
    }
    model_->setVerticalHeaderLabels(rowNames);
    fitColumns();
    CheckAccuracy->setEnabled(true);
    ShowEstimate(QString());
}

bool SolutionTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

int SolutionTable::cellPadding() const
{
    // As the style lays out an item's text, and the grid line at its right.
    const int margin = Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1;
    return 2 * margin + (Grid->showGrid() ? 1 : 0);
}

// The full values when they fit the grid's width; else every column gives
// up digits alike, to no fewer than kLeastShownDigits; and if even that is
// too wide, the full values again, to scroll to.
void SolutionTable::fitColumns()
{
    if (!HasRun()) return;
    const TSolutionMatrix& rows = run_->Session().Solution;
    const QFontMetrics metrics = Grid->fontMetrics();
    const int padding = cellPadding();
    std::vector<int> natural, least;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int header = Grid->horizontalHeader()->sectionSizeHint(c);
        int whole = 0, shortest = 0;
        for (int r = 0; r < model_->rowCount(); ++r) {
            // While ShowRun fills the model, a resize fired by its column
            // count comes before the cells exist: only cells that exist count.
            const QStandardItem* item = model_->item(r, c);
            if (!item) continue;
            const double value = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            whole = std::max(whole, metrics.horizontalAdvance(item->text()));
            shortest = std::max(shortest, metrics.horizontalAdvance(QString::fromStdString(
                                              platform::FloatToStrDigits(value, kLeastShownDigits, sep_))));
        }
        natural.push_back(std::max(whole + padding, header));
        least.push_back(std::max(shortest + padding, header));
    }
    const std::vector<int> widths = FitColumnWidths(natural, least, Grid->viewport()->width());
    for (std::size_t c = 0; c < widths.size(); ++c)
        Grid->horizontalHeader()->resizeSection(static_cast<int>(c), widths[c]);
}

QString SolutionTable::ShownText(int row, int column) const
{
    if (!HasRun() || row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount())
        return model_->index(row, column).data().toString();
    const double value = run_->Session().Solution[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    const QFontMetrics metrics = Grid->fontMetrics();
    const int room = Grid->columnWidth(column) - cellPadding();
    return QString::fromStdString(FittedNumberText(value, sep_, [&](const std::string& text) {
        return metrics.horizontalAdvance(QString::fromStdString(text)) <= room;
    }));
}

void SolutionTable::ShowEstimate(const QString& text)
{
    Estimate->setText(text);
    Estimate->setAccessibleDescription(text); // read out under the label's fixed name
}

QString SolutionTable::textOf(const std::vector<int>& rows, const std::vector<int>& columns) const
{
    return QString::fromStdString(CopyText(run_->Session().Solution, rows, columns, sep_));
}

QString SolutionTable::SelectedText() const
{
    if (!HasRun()) return QString();
    const QModelIndexList selected = Grid->selectionModel()->selectedIndexes();
    // One cell: its value alone, to paste where a number goes.
    if (selected.size() == 1)
        return QString::fromStdString(
            CellText(run_->Session().Solution, selected[0].row(), selected[0].column(), sep_));
    std::set<int> rows, columns;
    for (const QModelIndex& i : selected) {
        rows.insert(i.row());
        columns.insert(i.column());
    }
    return textOf({rows.begin(), rows.end()}, {columns.begin(), columns.end()});
}

QString SolutionTable::AllText() const
{
    if (!HasRun()) return QString();
    std::vector<int> rows, columns;
    for (int r = 0; r < model_->rowCount(); ++r) rows.push_back(r);
    for (int c = 0; c < model_->columnCount(); ++c) columns.push_back(c);
    return textOf(rows, columns);
}
