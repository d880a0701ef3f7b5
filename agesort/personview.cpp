#include "agesort/personview.h"

#include "platform/codepage.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace agesort {

namespace {

QString Shown(std::string_view bytes) { return QString::fromStdString(platform::Cp1251ToUtf8(bytes)); }

} // namespace

TPersonListModel::TPersonListModel(TPersonList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list), rows_(list)
{
}

void TPersonListModel::Insert(std::string_view AgeText, std::string_view PolText)
{
    // Qt must be told the row before the list changes, so the place is found first and the node
    // linked after beginInsertRows.
    const TPlace place = list_.PlaceFor(AgeText);
    beginInsertRows({}, place.Row, place.Row);
    // InsertAt is evaluated as an argument, so the node is already linked when the marks shift.
    // The count has grown by endInsertRows, when views ask for it.
    rows_.Inserted(place.Row, list_.InsertAt(place, AgeText, PolText));
    endInsertRows();
}

void TPersonListModel::RemoveAt(const TPosition& position)
{
    beginRemoveRows({}, position.Row, position.Row);
    // Removing may read the node's Next to move a mark on, so it has to run before the list
    // deletes the node.
    rows_.Removing(position.Row);
    list_.RemoveAt(position);
    endRemoveRows();
}

void TPersonListModel::Clear()
{
    beginResetModel();
    list_.Clear();
    // Clear has deleted the nodes the marks point to; Recount drops those marks before a view can
    // read through them.
    rows_.Recount();
    endResetModel();
}

void TPersonListModel::Forget()
{
    beginResetModel();
    list_.Forget();
    rows_.Recount();
    endResetModel();
}

QString TPersonListModel::AgeAt(int row) const { return Shown(rows_.At(row).Age.View()); }

QString TPersonListModel::PolAt(int row) const { return Shown(rows_.At(row).Pol.View()); }

int TPersonListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.Count();
}

QVariant TPersonListModel::data(const QModelIndex& index, int role) const
{
    // Rejects rows outside the list as well as foreign indexes, which keeps At within its required
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return Shown(LineOf(rows_.At(index.row())));
}

TPersonListView::TPersonListView(TPersonList& list) : model_(new TPersonListModel(list, this))
{
    setModel(model_);
    setAccessibleName(QStringLiteral("Список персон"));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem); // the scroll bar counts rows
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // 41 characters at most fit the width
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A click or a key moves the highlight, which picks; a click or Enter on
    // the highlighted person puts its texts back into the boxes, and Enter
    // highlights the current item when none is.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index == picked_) pick(index); // not one a Ctrl+click let go of
    });
    connect(this, &QAbstractItemView::activated, this, &TPersonListView::highlight);
    // Connected to the signal sent after removal, because the scroll range can be recomputed only
    // when the model's count has dropped.
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int start, int end) { rowsRemoved(start, end); });
}

void TPersonListView::pick(const QModelIndex& index)
{
    if (index.isValid()) emit Picked(model_->AgeAt(index.row()), model_->PolAt(index.row()));
}

void TPersonListView::highlight(const QModelIndex& index)
{
    if (!index.isValid()) return;
    if (index == picked_)
        pick(index);
    else
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// A key selects before it moves the current item, a click the other way
// round: the highlight is only known once both agree.
void TPersonListView::followHighlight()
{
    const QModelIndex current = currentIndex();
    const QModelIndex highlighted
        = current.isValid() && selectionModel()->isSelected(current) ? current : QModelIndex();
    // One move of the highlight can bring two calls; the second finds the same index and stops, so
    // the person is picked once. As a persistent index, picked_ follows its person when rows
    // shift, so an insertion above does not count as a new highlight.
    if (highlighted == picked_) return;
    // Stored before the signal goes out, so a slot that leads back here finds the highlight
    // already recorded. With no highlight left, pick emits nothing and the boxes keep their texts.
    picked_ = highlighted;
    pick(highlighted);
}

void TPersonListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    followHighlight();
}

void TPersonListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    followHighlight();
}

int TPersonListView::RowHeight() const
{
    // Zero means not measured yet; changeEvent sets it back when the font or style changes. The
    // result is at least 1 because other methods divide by it.
    if (rowHeight_ == 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("Ёж 0");
        rowHeight_ = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    }
    return rowHeight_;
}

int TPersonListView::topRow() const { return verticalScrollBar()->value(); }

int TPersonListView::wholeRowsInView() const { return std::max(1, viewport()->height() / RowHeight()); }

QRect TPersonListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model_) return {};
    // With row 10 at the top and rows 18 pixels high, row 12 starts at y = 36; rows above the top
    // get a negative y.
    return {0, (index.row() - topRow()) * RowHeight(), viewport()->width(), RowHeight()};
}

QModelIndex TPersonListView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0) return {};
    const int row = topRow() + point.y() / RowHeight();
    return row < model_->rowCount() ? model_->index(row, 0) : QModelIndex();
}

void TPersonListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid()) return;
    const int row = index.row();
    const int rows = wholeRowsInView();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        // Scrolls as little as possible: with rows 10 to 14 in view, row 15 makes the top 11,
        // while row 8 makes it 8.
        if (row < top)
            top = row;
        else if (row >= top + rows)
            top = row - rows + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - rows + 1;
        break;
    case PositionAtCenter:
        top = row - rows / 2;
        break;
    }
    // The scroll bar limits the value to its range, so a top below 0 or past the end needs no
    // check here.
    verticalScrollBar()->setValue(top);
}

QModelIndex TPersonListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = model_->rowCount();
    if (count == 0) return {};
    // With no current item, -1 makes Down go to row 0; Up gives -2, which the clamp below also
    // turns into row 0.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MovePageUp:
        row = current - wholeRowsInView();
        break;
    case MovePageDown:
        row = current + wholeRowsInView();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model_->index(std::clamp(row, 0, count - 1), 0);
}

int TPersonListView::verticalOffset() const { return topRow() * RowHeight(); }

void TPersonListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect r = rect.normalized();
    const int first = topRow() + std::max(0, r.top()) / RowHeight();
    const int last = std::min(model_->rowCount() - 1, topRow() + std::max(0, r.bottom()) / RowHeight());
    // The rectangle lies wholly below the last person. The command is still passed on with an
    // empty selection, so one that clears takes the highlight away.
    if (first > last) {
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(QItemSelection(model_->index(first, 0), model_->index(last, 0)), command);
}

QRegion TPersonListView::visualRegionForSelection(const QItemSelection& selection) const
{
    // Only what is in view can need painting.
    const int top = topRow();
    // One row past the whole ones, to include a row partly visible at the bottom edge.
    const int bottom = top + wholeRowsInView();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * RowHeight(), viewport()->width(), (last - first + 1) * RowHeight());
    }
    return region;
}

void TPersonListView::updateGeometries()
{
    const int rows = wholeRowsInView();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(rows);
    // The value is the top row, so 12 persons with 5 in view give a range of 0 to 7, and at 7 the
    // last person is the bottom row.
    bar->setRange(0, std::max(0, model_->rowCount() - rows));
    horizontalScrollBar()->setRange(0, 0);
    // QListView's own version is passed over, as it would set the scroll bars from its item
    // layout.
    QAbstractItemView::updateGeometries();
}

void TPersonListView::doItemsLayout()
{
    QAbstractItemView::doItemsLayout(); // geometries and a repaint; nothing per row
}

void TPersonListView::scrollContentsBy(int, int) { viewport()->update(); }

void TPersonListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // One option object serves all the rows, so the per-row states are stripped here and set
    // afresh for each; otherwise a highlight would carry over to the rows after it.
    const QStyle::State plain
        = option.state & ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const int top = topRow();
    const int first = top + std::max(0, event->rect().top()) / RowHeight();
    // Only rows touching the exposed area are painted, which keeps the cost independent of the
    // list's length.
    const int last = std::min(model_->rowCount() - 1, top + event->rect().bottom() / RowHeight());
    const QModelIndex current = currentIndex();
    const QModelIndex hovered
        = viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model_->index(row, 0);
        option.rect = visualRect(index);
        option.state = plain;
        if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
        if (index == current && hasFocus()) option.state |= QStyle::State_HasFocus;
        if (index == hovered) option.state |= QStyle::State_MouseOver;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void TPersonListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // The keypad modifier is let through so that the numeric pad's Delete works too; with Ctrl,
    // Shift or Alt the key goes to the base class.
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & ~Qt::KeypadModifier) && current.isValid()
        && selectionModel()->isSelected(current)) {
        // Picking comes first because the removal that DeletePressed starts looks the person up by
        // the texts in the boxes.
        pick(current);
        emit DeletePressed();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TPersonListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) rowHeight_ = 0;
    QListView::changeEvent(event);
}

void TPersonListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    const int top = topRow();
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    // The persons in view stay in view: a row that came above them moves them
    // down by one, and the scroll bar with them.
    if (start < top) verticalScrollBar()->setValue(top + end - start + 1);
    viewport()->update();
}

void TPersonListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Kept for rowsRemoved, as the scroll bar may have moved by the time the rows are gone.
    topBeforeRemoval_ = topRow();
    // Left alone, the view would highlight, and so pick, the person after
    // the current one when it goes, and scroll to it: that one only becomes
    // current, and the persons in view stay where they are.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() >= start && current.row() <= end) {
        // The row after the removed ones, or the one before them at the end of the list: removing
        // row 4 of 5 makes row 3 current. For the last remaining person this is -1, and no item
        // stays current.
        const int next = end + 1 < model_->rowCount() ? end + 1 : start - 1;
        const bool scrolls = hasAutoScroll();
        setAutoScroll(false);
        // Clear moves the current item without selecting it, so followHighlight sees no highlight
        // and picks nobody.
        selectionModel()->setCurrentIndex(next >= 0 ? model_->index(next, 0) : QModelIndex(),
                                          QItemSelectionModel::Clear);
        setAutoScroll(scrolls);
    }
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void TPersonListView::rowsRemoved(int start, int end)
{
    const int top = topBeforeRemoval_;
    updateGeometries();
    // Rows removed wholly above the view pull the top up by their number: with top row 10,
    // removing row 4 gives 9. If the removed rows include the top one and some above it, the view
    // starts where they began.
    if (end < top)
        verticalScrollBar()->setValue(top - (end - start + 1));
    else if (start < top)
        verticalScrollBar()->setValue(start);
    viewport()->update();
}

} // namespace agesort
