/*
 * Shows the rows of a run in a read-only grid, copies them as text, and holds the button and label
 * of the accuracy check. ShowRun fills the grid and keeps a pointer to the run, not a copy; the
 * copy actions later read the numbers from that run and not from the cells. The LastRun must
 * therefore outlive its use here, and ShowRun has to be called again when its contents change, or
 * grid and copied text would differ.
 */
#include "odesolve/solution_table.h"

#include "odesolve/table_text.h"

#include "platform/localenumbers.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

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

    CopyAction = new QAction(QStringLiteral("Copy"), Grid);
    CopyAction->setShortcut(QKeySequence::Copy);
    // Limited to the grid and its children, so that the copy key keeps its usual meaning in other
    // controls of the window, such as the selectable estimate text.
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    CopyAllAction = new QAction(QStringLiteral("Copy all"), Grid);
    Grid->addAction(CopyAction);
    Grid->addAction(CopyAllAction);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CopyAction, &QAction::triggered, this, [this] {
        const QString text = SelectedText();
        // With nothing to copy the clipboard keeps what it had.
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
    // Kept for later copies, so that they use the same decimal separator as the cells even if the
    // locale changes in between.
    sep_ = platform::LocaleDecimalSeparator().toStdString();
    // One more than NumReturn, because row 0 holds the start: 10 returned values make 11 rows. The
    // clamp keeps the row index within 0 to kMaxReturn.
    const int rows = std::clamp(run.NumReturn, 0, kMaxReturn) + 1;
    const std::vector<std::string> names = ColumnNames(run.NumEq);
    // clear drops the headers along with the cells, so both kinds are set anew below.
    model_->clear();
    model_->setRowCount(rows);
    model_->setColumnCount(static_cast<int>(names.size()));
    QStringList headers;
    for (const std::string& n : names) headers << QString::fromStdString(n);
    model_->setHorizontalHeaderLabels(headers);
    QStringList rowNames;
    for (int r = 0; r < rows; ++r) {
        // Rows are numbered from 0 to match the solution's own index; the default header would
        // begin at 1.
        rowNames << QString::number(r);
        for (int c = 0; c < model_->columnCount(); ++c) {
            auto* item = new QStandardItem(QString::fromStdString(CellText(run.Solution, r, c, sep_)));
            item->setEditable(false);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The model takes ownership of the item.
            model_->setItem(r, c, item);
        }
    }
    model_->setVerticalHeaderLabels(rowNames);
    Grid->resizeColumnsToContents();
    CheckAccuracy->setEnabled(true);
    // An estimate still shown belongs to the run before, so it is emptied.
    ShowEstimate(QString());
}

void SolutionTable::ShowEstimate(const QString& text)
{
    Estimate->setText(text);
    Estimate->setAccessibleDescription(text); // read out under the label's fixed name
}

QString SolutionTable::textOf(const std::vector<int>& rows, const std::vector<int>& columns) const
{
    // Uses run_ unchecked: callers must have made sure that there is a run.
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
    // Sets put the indexes in ascending order and drop repeats, as the selection comes in no fixed
    // order. Cells picked at row 0, column 1 and row 2, column 3 give rows 0 and 2 and columns 1
    // and 3; which of their crossings were selected is not passed on.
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
    // The bounds come from the model, so the copy covers just the rows and columns the grid shows.
    for (int r = 0; r < model_->rowCount(); ++r) rows.push_back(r);
    for (int c = 0; c < model_->columnCount(); ++c) columns.push_back(c);
    return textOf(rows, columns);
}
