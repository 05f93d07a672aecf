#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Stand-in: scheme, host and port of an address.
struct Origin {
    QString scheme;
    QString host;
    int port = 0;
    QString ToString() const;
    friend bool operator==(const Origin &, const Origin &) = default;
};
std::optional<Origin> PageOrigin(const QString &url);
std::optional<Origin> EntryOrigin(QStringView address);
