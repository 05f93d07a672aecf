#pragma once

#include "entries/PassCol.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <vector>

// The rows of the entry list: one per entry, keyed by the entry's Key and
// showing its Site, in collection order, with its user name in the row's
// tooltip. A refill is one model reset. The user name, address and notes ride
// along for the find field and the tooltip; never the password or the
// one-time password.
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

    QString KeyAt(int row) const;
    // The row whose key equals key (letter case ignored), or -1.
    int RowOfKey(const QString &key) const;

private:
    struct Row {
        QString key;
        QString text;
        QString userName;
        QString url;
        QString notes;
    };
    std::vector<Row> m_rows;
    QHash<QString, int> m_rowByKey;
};
