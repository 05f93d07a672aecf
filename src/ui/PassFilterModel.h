#pragma once

#include "ui/CaselessFind.h"

#include <QCollator>
#include <QSortFilterProxyModel>
#include <QString>

#include <optional>
#include <vector>

// The list as the user views it: filtered by the find field (site, user name,
// address or notes containing the text, letter case ignored) and sorted by site when
// the header asks; column -1 is the stored order. A view only: the collection
// and its order are never touched. Its source is a PassListModel.
class PassFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PassFilterModel(QObject *parent = nullptr);

    void SetNeedle(const QString &needle);
    QString Needle() const { return m_needle; }

    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void prepareSort() const;

    QString m_needle;
    std::optional<CaselessFind> m_find;
    // By source row, for sorting.
    mutable QCollator m_collator;
    mutable std::vector<QString> m_folded;
    mutable std::vector<QCollatorSortKey> m_keys;
};
