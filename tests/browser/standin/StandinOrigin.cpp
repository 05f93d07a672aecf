// Stand-in for the matching part, for building the protocol before it lands.
#include "browser/Origin.h"

#include <QUrl>

QString Origin::ToString() const
{
    const bool usual = (scheme == u"https" && port == 443) || (scheme == u"http" && port == 80);
    return scheme + QStringLiteral("://") + host
            + (usual ? QString() : u':' + QString::number(port));
}

std::optional<Origin> PageOrigin(const QString &url)
{
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || u.host().isEmpty())
        return std::nullopt;
    return Origin{scheme, u.host().toLower(), u.port(scheme == u"https" ? 443 : 80)};
}

std::optional<Origin> EntryOrigin(QStringView address)
{
    const QString text = address.trimmed().toString();
    if (text.isEmpty())
        return std::nullopt;
    return PageOrigin(text.contains(QStringLiteral("://")) ? text
                                                           : QStringLiteral("https://") + text);
}
