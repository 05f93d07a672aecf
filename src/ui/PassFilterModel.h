#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The list as the user views it: filtered by the find field (site, user name,
// address or notes containing the text, letter case ignored) and sorted by site when
// the header asks; column -1 is the stored order. A view only: the collection
// and its order are never touched.
class PassFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PassFilterModel(QObject *parent = nullptr);

    void SetNeedle(const QString &needle);
    QString Needle() const { return m_needle; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_needle;
};
