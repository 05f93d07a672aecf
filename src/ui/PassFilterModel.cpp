#include "ui/PassFilterModel.h"

#include "ui/PassListModel.h"

PassFilterModel::PassFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
    setSortRole(Qt::DisplayRole);
}

void PassFilterModel::SetNeedle(const QString &needle)
{
    if (needle == m_needle)
        return;
    m_needle = needle;
    invalidateFilter();
}

bool PassFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_needle.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    for (int role : {int(Qt::DisplayRole), int(PassListModel::UserNameRole),
                     int(PassListModel::UrlRole)})
        if (index.data(role).toString().contains(m_needle, Qt::CaseInsensitive))
            return true;
    return false;
}
