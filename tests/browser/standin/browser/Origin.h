#pragma once

// Stand-in for the matching part's header, for building the protocol before it lands.
#include <QString>
#include <QStringView>

#include <optional>

struct Origin {
    QString scheme;
    QString host;
    int port = 0;
    QString ToString() const;
    friend bool operator==(const Origin &, const Origin &) = default;
};
std::optional<Origin> PageOrigin(const QString &url);
std::optional<Origin> EntryOrigin(QStringView address);
