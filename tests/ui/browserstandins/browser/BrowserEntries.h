#pragma once

#include "browser/Origin.h"
#include "entries/PassCol.h"

#include <QString>
#include <QStringView>

#include <vector>

// Stand-in: the followed entries' origins, searched one by one.
class BrowserEntries {
public:
    void Follow(const PassCol &entries);
    std::vector<qsizetype> Matching(const Origin &page) const;
    QString IdOf(qsizetype position) const;
    qsizetype PositionOfId(QStringView id) const;

private:
    std::vector<std::optional<Origin>> m_origins;
};
