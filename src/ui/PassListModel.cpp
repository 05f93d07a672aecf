#include "ui/PassListModel.h"

#include "ui/PlainText.h"

void PassListModel::Refill(const PassCol &entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int PassListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.Count());
}

QVariant PassListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.Count()))
        return {};
    const PassCol::View row = m_entries.At(index.row() + 1);
    switch (role) {
    case Qt::DisplayRole: return PassCol::Text(row.Site);
    // The user name tells two accounts on one site apart. The list draws plain
    // text, but a tooltip that looks like markup is read as markup.
    case Qt::ToolTipRole: {
        const QString site = PassCol::Text(row.Site);
        return PlainText::Tip(row.UserName.isEmpty() ? site
                                                     : site + QStringLiteral("\nUsername: ")
                                      + PassCol::Text(row.UserName));
    }
    // What the tooltip shows beside the site, for screen readers, which say
    // the site as the row's name.
    case Qt::AccessibleDescriptionRole:
        return row.UserName.isEmpty() ? QString()
                                      : QStringLiteral("Username: ") + PassCol::Text(row.UserName);
    case KeyRole: return PassCol::Text(row.Key);
    case UserNameRole: return PassCol::Text(row.UserName);
    case UrlRole: return PassCol::Text(row.URL);
    case NotesRole: return PassCol::Text(row.Notes);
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
    return row >= 0 && row < int(m_entries.Count()) ? PassCol::Text(m_entries.At(row + 1).Key)
                                                    : QString();
}

int PassListModel::RowOfKey(const QString &key) const
{
    return int(m_entries.PositionOf(key)) - 1;
}
