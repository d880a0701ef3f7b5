#pragma once
// The person list as the window shows it: a read-only list, one item per
// person ("age sex", from the code page), in list order. The list is changed
// through the model, which runs the list's own operations and tells the view
// the one row that came or went. A click on an item, or Enter on the current
// one, picks that person; Delete picks it and asks for its removal.
//
// The view lays out nothing per person: rows are all one height, so a row's
// place is its number times that height, and a change costs the view the
// same at ten persons as at a million.

#include "agesort/personrows.h"

#include <QAbstractListModel>
#include <QListView>

#include <string_view>

namespace agesort {

class TPersonListModel : public QAbstractListModel {
    Q_OBJECT
public:
    TPersonListModel(TPersonList& list, QObject* parent);

    // The list's Insert, RemoveAt, Clear and Forget, each told to the views.
    void Insert(std::string_view AgeText, std::string_view PolText);
    void RemoveAt(const TPosition& position);
    void Clear();
    void Forget();

    QString AgeAt(int row) const;
    QString PolAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TPersonList& list_;
    TPersonRows rows_;
};

class TPersonListView : public QListView {
    Q_OBJECT
public:
    explicit TPersonListView(TPersonList& list);

    TPersonListModel* Model() const { return model_; }
    // Every row's height, whether or not there are rows.
    int RowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

signals:
    // The stored, cut texts of the person picked.
    void Picked(const QString& age, const QString& pol);
    // Delete pressed on a person, after it was picked.
    void DeletePressed();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void pick(const QModelIndex& index);
    // The one path to a pick: run after every change of the current item or
    // of the selection, it picks the highlighted person when that changed.
    void followHighlight();
    void highlight(const QModelIndex& index);
    int topRow() const;
    int wholeRowsInView() const;
    void rowsRemoved(int start, int end);

    TPersonListModel* model_;
    mutable int rowHeight_ = 0;
    int topBeforeRemoval_ = 0;
    QPersistentModelIndex picked_;
};

} // namespace agesort
