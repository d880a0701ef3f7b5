#include "odesolve/window/solution_table.h"

#include "odesolve/display/column_fit.h"
#include "odesolve/display/table_text.h"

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
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace odesolve {

namespace {

// The pixels the style leaves at either side of an item's text.
int TextMargin(const QWidget* view)
{
    return (view ? view->style() : QApplication::style())->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// Paints each cell with the text its column has room for, judged at the rect
// and font it paints with; a cell that shows fewer digits than its value has
// gives the whole value as its tooltip.
class FittedCellDelegate : public QStyledItemDelegate {
public:
    FittedCellDelegate(const SolutionTable* table, QObject* parent) : QStyledItemDelegate(parent), table_(table) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        const QStyle* style = view ? view->style() : QApplication::style();
        const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view).width() - 2 * TextMargin(view);
        cell.text = table_->FittedText(index.row(), index.column(), cell.font, room);
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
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

// The whole pixels a text takes, as the style measures it when it decides to
// cut a text (its advance unrounded: a text 15.3 pixels wide needs 16).
int PixelsOf(const QFontMetricsF& metrics, const std::string& text)
{
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text))));
}

} // namespace

SolutionTable::SolutionTable(QWidget* parent, TabContents contents) : QWidget(parent)
{
    setObjectName(QStringLiteral("TablePage"));
    if (contents == TabContents::Now) Build();
}

void SolutionTable::Build()
{
    if (Built()) return;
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
    // The fit decides the widths: a column dragged narrower would cut its values.
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->installEventFilter(this);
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
    // A long estimate (an unreliable one, ten components) scrolls in its
    // share of the tab rather than pushing the grid and itself out of view.
    EstimateArea = new QScrollArea;
    EstimateArea->setObjectName(QStringLiteral("EstimateArea"));
    EstimateArea->setWidget(Estimate);
    EstimateArea->setWidgetResizable(true);
    EstimateArea->setFrameShape(QFrame::NoFrame);
    EstimateArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EstimateArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    EstimateArea->setFixedHeight(0);
    auto* accuracy = new QHBoxLayout;
    accuracy->addWidget(CheckAccuracy, 0, Qt::AlignTop);
    accuracy->addWidget(EstimateArea, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Grid, 1);
    layout->addLayout(accuracy);
}

void SolutionTable::showEvent(QShowEvent* event)
{
    if (!Built()) {
        // Shown before it was asked for: its controls, laid out, come up with it.
        Build();
        for (QWidget* part : {static_cast<QWidget*>(Grid), static_cast<QWidget*>(CheckAccuracy),
                              static_cast<QWidget*>(EstimateArea)})
            part->show();
        layout()->activate();
    }
    // Before the first run the grid names only x; its header is laid out
    // when the tab is first shown, not before the window appears.
    if (model_->columnCount() == 0) model_->setHorizontalHeaderLabels({QStringLiteral("x")});
    QWidget::showEvent(event);
}

void SolutionTable::ShowRun(const LastRun& last)
{
    run_ = &last;
    // A resize while the model fills fits nothing: the widths are measured
    // once it is full.
    natural_.clear();
    least_.clear();
    fitted_.clear();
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
    measureColumns();
    fitColumns();
    CheckAccuracy->setEnabled(true);
    ShowEstimate(QString());
}

bool SolutionTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid->viewport() && event->type() == QEvent::Resize) fitColumns();
    // The grid's font or style has changed, its header's and cells' with it.
    if (watched == Grid && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        measureColumns();
        fitColumns();
    }
    return QWidget::eventFilter(watched, event);
}

int SolutionTable::cellPadding() const
{
    // As the style lays out an item's text, and the grid line at its right.
    return 2 * TextMargin(Grid) + (Grid->showGrid() ? 1 : 0);
}

// Each column's natural width (its whole values) and least width (its values
// at kLeastShownDigits, or whole where that is no wider), in the grid's font,
// never narrower than its header.
void SolutionTable::measureColumns()
{
    natural_.clear();
    least_.clear();
    fitted_.assign(static_cast<std::size_t>(model_->rowCount() * model_->columnCount()), {-1, QString()});
    if (!HasRun()) return;
    const TSolutionMatrix& rows = run_->Session().Solution;
    const QFontMetricsF metrics(Grid->font());
    const int padding = cellPadding();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int header = Grid->horizontalHeader()->sectionSizeHint(c);
        int whole = 0, least = 0;
        for (int r = 0; r < model_->rowCount(); ++r) {
            const double value = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const std::vector<std::string> texts = CellTexts(value, sep_, kLeastShownDigits);
            whole = std::max(whole, PixelsOf(metrics, texts.front()));
            int narrowest = INT_MAX;
            for (const std::string& text : texts) narrowest = std::min(narrowest, PixelsOf(metrics, text));
            least = std::max(least, narrowest);
        }
        natural_.push_back(std::max(whole + padding, header));
        least_.push_back(std::max(least + padding, header));
    }
}

// The columns share the grid's width: whole values when they fit, else every
// column gives up digits alike, to no fewer than kLeastShownDigits; and if
// even that is too wide, the whole values again, to scroll to.
void SolutionTable::fitColumns()
{
    if (!HasRun() || static_cast<int>(natural_.size()) != model_->columnCount()) return;
    const std::vector<int> widths = FitColumnWidths(natural_, least_, Grid->viewport()->width());
    for (std::size_t c = 0; c < widths.size(); ++c)
        Grid->horizontalHeader()->resizeSection(static_cast<int>(c), widths[c]);
}

QString SolutionTable::ShownText(int row, int column) const
{
    return FittedText(row, column, Grid->font(), Grid->columnWidth(column) - cellPadding());
}

QString SolutionTable::FittedText(int row, int column, const QFont& font, int room) const
{
    if (!HasRun() || row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount())
        return model_->index(row, column).data().toString();
    // A cell is painted again and again at one width: its text is kept.
    const bool gridFont = font == Grid->font();
    const std::size_t at = static_cast<std::size_t>(row * model_->columnCount() + column);
    if (gridFont && at < fitted_.size() && fitted_[at].first == room) return fitted_[at].second;
    const double value = run_->Session().Solution[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // As the style judges whether to cut a text: by its advance, unrounded.
    const QFontMetricsF metrics(font);
    const QString text = QString::fromStdString(FittedNumberText(value, sep_, [&](const std::string& t) {
        return metrics.horizontalAdvance(QString::fromStdString(t)) <= room;
    }));
    if (gridFont && at < fitted_.size()) fitted_[at] = {room, text};
    return text;
}

void SolutionTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Built()) fitEstimate();
}

void SolutionTable::fitEstimate()
{
    if (Estimate->text().isEmpty()) {
        EstimateArea->setFixedHeight(0);
        return;
    }
    const int cap = std::max(height() / 2, CheckAccuracy->sizeHint().height());
    const int whole = Estimate->heightForWidth(EstimateArea->width());
    if (whole <= cap) {
        EstimateArea->setFixedHeight(whole);
        return;
    }
    // Scrolled: the text wraps beside the scroll bar.
    const int bar = EstimateArea->verticalScrollBar()->sizeHint().width();
    EstimateArea->setFixedHeight(std::min(cap, Estimate->heightForWidth(EstimateArea->width() - bar)));
}

void SolutionTable::ShowEstimate(const QString& text)
{
    Estimate->setText(text);
    Estimate->setAccessibleDescription(text); // read out under the label's fixed name
    fitEstimate();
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

} // namespace odesolve
