#pragma once

// Stand-in for the matching part's header, for building the protocol before it lands.
#include "browser/Origin.h"
#include "entries/PassCol.h"

#include <QHash>
#include <QString>

#include <vector>

class BrowserEntries {
public:
    void Follow(const PassCol &entries);
    std::vector<qsizetype> Matching(const Origin &page) const;
    QString IdOf(qsizetype position) const;
    qsizetype PositionOfId(QStringView id) const;

private:
    std::vector<std::optional<Origin>> m_origins;
    QStringList m_ids;
    QHash<QString, QString> m_idBySite;
};
