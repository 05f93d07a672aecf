#include "transfer/LeftOutReasons.h"

#include "Counted.h"

namespace LeftOutReasons {

QString NotKept(const QString &title, const QString &kind)
{
    return QStringLiteral("\"%1\" is %2; Vaultrine keeps logins and notes only.").arg(title, kind);
}

QString Archived(const QString &title)
{
    return QStringLiteral("\"%1\" is archived; it is not made a live entry.").arg(title);
}

QString Trashed(const QString &title)
{
    return QStringLiteral("\"%1\" is in the trash; it is not made a live entry.").arg(title);
}

QString History(const QString &title, qsizetype count)
{
    return QStringLiteral("the password history of \"%1\" (%2) is not kept.")
            .arg(title, Counted(count, QStringLiteral("earlier password"),
                                QStringLiteral("earlier passwords")));
}

QString Attachment(const QString &title, const QString &fileName)
{
    return QStringLiteral("the file \"%1\" attached to \"%2\" is not kept.").arg(fileName, title);
}

} // namespace LeftOutReasons
