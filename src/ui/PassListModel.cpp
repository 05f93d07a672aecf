#include "ui/PassListModel.h"

#include "ui/PlainText.h"

void PassListModel::Refill(const PassCol &entries)
{
    beginResetModel();
    m_rows.clear();
    m_rowByKey.clear();
    m_rows.reserve(size_t(entries.Count()));
    m_rowByKey.reserve(entries.Count());
    for (const auto &item : entries) {
        m_rowByKey.insert(PassCol::FoldKey(item->Key), int(m_rows.size()));
        m_rows.push_back({item->Key, item->Site, item->UserName, item->URL, item->Notes});
    }
    endResetModel();
}

int PassListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PassListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.text;
    // The user name tells two accounts on one site apart. The list draws plain
    // text, but a tooltip that looks like markup is read as markup.
    case Qt::ToolTipRole:
        return PlainText::Tip(row.userName.isEmpty()
                                      ? row.text
                                      : row.text + QStringLiteral("\nUsername: ") + row.userName);
    case KeyRole: return row.key;
    case UserNameRole: return row.userName;
    case UrlRole: return row.url;
    case NotesRole: return row.notes;
    default: return {};
    }
}

QVariant PassListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Item");
    return {};
}

QString PassListModel::KeyAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].key : QString();
}

int PassListModel::RowOfKey(const QString &key) const
{
    return m_rowByKey.value(PassCol::FoldKey(key), -1);
}
