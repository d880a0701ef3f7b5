#pragma once
// The person list as the window shows it: a read-only list, one item per
// person ("age sex", from the code page), in list order. Refresh after each
// change of the list updates the one row that came or went. A click on an
// item, or Enter on the current one, picks that person.

#include "agesort/personrows.h"

#include <QAbstractListModel>
#include <QListView>

class TPersonListModel : public QAbstractListModel {
    Q_OBJECT
public:
    TPersonListModel(const TPersonList& list, QObject* parent);

    void Refresh();
    QString AgeAt(int row) const;
    QString PolAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const TPersonList& list_;
    TPersonRows rows_;
};

class TPersonListView : public QListView {
    Q_OBJECT
public:
    explicit TPersonListView(const TPersonList& list);

    void Refresh() { model_->Refresh(); }

signals:
    // The stored, cut texts of the person picked.
    void Picked(const QString& age, const QString& pol);

private:
    void Pick(const QModelIndex& index);

    TPersonListModel* model_;
};
