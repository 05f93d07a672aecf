#include "cli/CommandSupport.h"

#include "cli/Console.h"
#include "cli/StoreSession.h"

#include <QRegularExpression>

namespace CommandSupport {

int Fail(Console &console, const Error &error)
{
    console.Err(error.reason);
    return 1;
}

Result<PassCol::ItemPtr> Find(const PassCol &entries, const QString &site)
{
    auto item = entries.Item(site);
    if (!item)
        return Error{ErrorKind::NotFound,
                     QStringLiteral("No entry is named \"%1\": 'vaultrine-cli list' shows the "
                                    "sites, 'vaultrine-cli search TEXT' finds one.")
                             .arg(site)};
    return item;
}

Result<PassCol::ItemPtr> OpenAndFind(StoreSession &session, const QString &site)
{
    if (const Status opened = session.Open(StoreSession::Access::Read); !opened)
        return opened.error();
    return Find(session.Entries(), site);
}

QString FieldNames()
{
    return QStringLiteral("site, username, password, url, otp or notes");
}

std::optional<QString> Field(const PassItem &item, const QString &name)
{
    const QString n = name.toLower();
    if (n == u"site")
        return item.Site;
    if (n == u"username")
        return item.UserName;
    if (n == u"password")
        return item.PassWord;
    if (n == u"url")
        return item.URL;
    if (n == u"otp")
        return item.Otp;
    if (n == u"notes")
        return item.Notes;
    return std::nullopt;
}

QStringList NoteLines(const QString &notes)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    return notes.split(lineEnd);
}

} // namespace CommandSupport
