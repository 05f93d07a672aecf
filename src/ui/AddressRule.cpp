#include "ui/AddressRule.h"

#include <QRegularExpression>

namespace AddressRule {

Target For(const QString &address)
{
    static const QRegularExpression withScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QString text = address.trimmed();
    const QRegularExpressionMatch match = withScheme.match(text);
    Target target;
    // Tolerant: a space typed into an address becomes %20, as a browser does.
    target.url = QUrl(match.hasMatch() ? text : QStringLiteral("https://") + text,
                      QUrl::TolerantMode);
    target.scheme = match.hasMatch() ? match.captured(1).toLower() : QStringLiteral("https");
    static const QStringList atOnce = {QStringLiteral("http"), QStringLiteral("https"),
                                       QStringLiteral("ftp")};
    target.askFirst = !atOnce.contains(target.scheme);
    return target;
}

} // namespace AddressRule
