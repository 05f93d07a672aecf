#include "ui/PassFilterModel.h"

#include "ui/PassListModel.h"

PassFilterModel::PassFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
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
                     int(PassListModel::UrlRole), int(PassListModel::NotesRole)})
        if (index.data(role).toString().contains(m_needle, Qt::CaseInsensitive))
            return true;
    return false;
}

// A to Z as the user's language orders words, letter case aside.
bool PassFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString l = left.data(sortRole()).toString();
    const QString r = right.data(sortRole()).toString();
    const int folded = QString::localeAwareCompare(l.toCaseFolded(), r.toCaseFolded());
    return folded != 0 ? folded < 0 : QString::compare(l, r) < 0;
}
