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
    if (needle.isEmpty())
        m_find.reset();
    else
        m_find.emplace(needle);
    invalidateFilter();
}

bool PassFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_find || sourceParent.isValid())
        return true;
    const PassCol::View row = static_cast<const PassListModel *>(sourceModel())->Row(sourceRow);
    return m_find->In(row.Site) || m_find->In(row.UserName) || m_find->In(row.URL)
           || m_find->In(row.Notes);
}

void PassFilterModel::setSourceModel(QAbstractItemModel *model)
{
    QSortFilterProxyModel::setSourceModel(model);
    // The rows' texts change only by a refill.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_folded.clear();
        m_keys.clear();
    });
}

// The sites case-folded, and their collation keys where the language orders
// words otherwise than by character: made once per refill, not at each of a
// sort's many comparisons.
void PassFilterModel::prepareSort() const
{
    const auto *model = static_cast<const PassListModel *>(sourceModel());
    const int rows = model->rowCount();
    if (qsizetype(m_folded.size()) == rows)
        return;
    m_folded.clear();
    m_keys.clear();
    m_folded.reserve(rows);
    m_collator = QCollator();
    const bool byKeys = QLocale().language() != QLocale::C;
    if (byKeys)
        m_keys.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        m_folded.push_back(PassCol::Text(model->Row(row).Site).toCaseFolded());
        if (byKeys)
            m_keys.push_back(m_collator.sortKey(m_folded.back()));
    }
}

// A to Z as the user's language orders words, letter case aside.
bool PassFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    prepareSort();
    const int l = left.row(), r = right.row();
    const int folded = m_keys.empty() ? m_collator.compare(m_folded[l], m_folded[r])
                                      : m_keys[l].compare(m_keys[r]);
    if (folded != 0)
        return folded < 0;
    const auto *model = static_cast<const PassListModel *>(sourceModel());
    return QString::compare(PassCol::Text(model->Row(l).Site), PassCol::Text(model->Row(r).Site)) < 0;
}
