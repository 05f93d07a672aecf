// Stand-in for the matching part, for building the protocol before it lands.
#include "browser/BrowserEntries.h"

#include <QRandomGenerator>

void BrowserEntries::Follow(const PassCol &entries)
{
    m_origins.clear();
    m_ids.clear();
    QHash<QString, QString> ids;
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        const auto view = entries.At(i);
        m_origins.push_back(EntryOrigin(PassCol::Text(view.URL)));
        const QString site = PassCol::FoldKey(PassCol::Text(view.Site));
        QString id = m_idBySite.value(site);
        if (id.isEmpty()) {
            QByteArray bytes(16, '\0');
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
            id = QString::fromLatin1(bytes.toHex());
        }
        ids.insert(site, id);
        m_ids << id;
    }
    m_idBySite = ids;
}

std::vector<qsizetype> BrowserEntries::Matching(const Origin &page) const
{
    std::vector<qsizetype> found;
    for (size_t i = 0; i < m_origins.size(); ++i)
        if (m_origins[i] && *m_origins[i] == page)
            found.push_back(qsizetype(i) + 1);
    return found;
}

QString BrowserEntries::IdOf(qsizetype position) const
{
    return m_ids.value(position - 1);
}

qsizetype BrowserEntries::PositionOfId(QStringView id) const
{
    return m_ids.indexOf(id) + 1;
}
