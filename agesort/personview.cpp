#include "agesort/personview.h"

#include "platform/codepage.h"

namespace {

QString Shown(std::string_view bytes) { return QString::fromStdString(platform::Cp1251ToUtf8(bytes)); }

} // namespace

TPersonListModel::TPersonListModel(const TPersonList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list)
{
    rows_.Apply(rows_.Diff(list_), list_);
}

void TPersonListModel::Refresh()
{
    const TRowChange change = rows_.Diff(list_);
    switch (change.kind) {
    case TRowChange::None:
        return;
    case TRowChange::Inserted:
        beginInsertRows({}, change.row, change.row);
        rows_.Apply(change, list_);
        endInsertRows();
        return;
    case TRowChange::Removed:
        beginRemoveRows({}, change.row, change.row);
        rows_.Apply(change, list_);
        endRemoveRows();
        return;
    case TRowChange::Rebuilt:
        beginResetModel();
        rows_.Apply(change, list_);
        endResetModel();
        return;
    }
}

QString TPersonListModel::AgeAt(int row) const { return Shown(rows_.At(row).Age.View()); }

QString TPersonListModel::PolAt(int row) const { return Shown(rows_.At(row).Pol.View()); }

int TPersonListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.Count();
}

QVariant TPersonListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return Shown(rows_.At(index.row()).Line());
}

TPersonListView::TPersonListView(const TPersonList& list) : model_(new TPersonListModel(list, this))
{
    setModel(model_);
    setAccessibleName(QStringLiteral("Список персон"));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setUniformItemSizes(true); // rows of one height: no measuring of every row on a change
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QAbstractItemView::clicked, this, &TPersonListView::Pick);
    connect(this, &QAbstractItemView::activated, this, &TPersonListView::Pick);
}

void TPersonListView::Pick(const QModelIndex& index)
{
    if (index.isValid()) emit Picked(model_->AgeAt(index.row()), model_->PolAt(index.row()));
}
