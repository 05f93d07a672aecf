#include "ui/EntryCopy.h"

#include "crypto/Totp.h"
#include "ui/ClipboardGuard.h"

namespace EntryCopy {

QString Field(ClipboardGuard &clipboard, const PassItem &item, EntryField field)
{
    const QString &value = field == EntryField::PassWord ? item.PassWord
            : field == EntryField::UserName             ? item.UserName
                                                        : item.URL;
    const QString name = field == EntryField::PassWord ? QStringLiteral("Password")
            : field == EntryField::UserName            ? QStringLiteral("User name")
                                                       : QStringLiteral("Address");
    if (value.isEmpty())
        return QStringLiteral("This entry has no %1 to copy.").arg(name.toLower());
    clipboard.Copy(value, name);
    return {};
}

QString Code(ClipboardGuard &clipboard, const QString &otp, qint64 nowSecs)
{
    if (otp.isEmpty())
        return QStringLiteral("This entry has no one-time password.");
    const auto totp = Totp::Parse(otp);
    if (!totp)
        return totp.error().reason;
    clipboard.Copy(totp.value().CodeAt(nowSecs), QStringLiteral("One-time code"));
    return {};
}

} // namespace EntryCopy
