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
    model_->setHorizontalHeaderLabels({QStringLiteral("x")});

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

    auto* side = new QVBoxLayout;
    side->addWidget(CheckAccuracy);
    side->addWidget(Estimate, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Grid, 1);
    layout->addLayout(side);
    // Room for the longest estimate line, so that no number wraps.
    Estimate->setFixedWidth(
        std::max(CheckAccuracy->sizeHint().width(), Estimate->fontMetrics().horizontalAdvance("y10: 9.99999999999999E-300")) + 4);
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
    Grid->resizeColumnsToContents();
    CheckAccuracy->setEnabled(true);
    ShowEstimate(QString());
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
    std::set<int> rows, columns;
    for (const QModelIndex& i : Grid->selectionModel()->selectedIndexes()) {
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
