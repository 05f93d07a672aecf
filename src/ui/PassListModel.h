#pragma once

#include "entries/PassCol.h"

#include <QAbstractListModel>
#include <QString>


// The rows of the entry list: one per entry, keyed by the entry's Key and
// showing its Site, in collection order, with its user name in the row's
// tooltip and accessible description. A refill is one model reset. The user name, address and notes ride
// along for the find field and the tooltip; never the password or the
// one-time password. The model holds a copy of the collection, which shares
// its text, and builds a row's texts only when they are asked for.
class PassListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, UserNameRole, UrlRole, NotesRole };

    using QAbstractListModel::QAbstractListModel;

    void Refill(const PassCol &entries);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The entry of row as stored, for the find to look through in place.
    PassCol::View Row(int row) const { return m_entries.At(row + 1); }
    QString KeyAt(int row) const;
    // The row whose key equals key (letter case ignored), or -1.
    int RowOfKey(const QString &key) const;

private:
    PassCol m_entries;
};
