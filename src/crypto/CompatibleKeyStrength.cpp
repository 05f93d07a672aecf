#include "crypto/CompatibleKeyStrength.h"

#include "crypto/PassEncrypt.h"

#include <algorithm>

namespace CompatibleKeyStrength {

qsizetype CountingCharacters(const QString &password)
{
    const PassEncrypt &cipher = PassEncrypt::Standard();
    return std::count_if(password.cbegin(), password.cend(),
                         [&](QChar c) { return c != u' ' && cipher.Carries(c); });
}

QString Notice(const QString &password)
{
    const qsizetype counting = CountingCharacters(password);
    if (counting == password.size())
        return {};
    return QStringLiteral("%1 of %2 characters count for the compatible format.")
            .arg(counting)
            .arg(password.size());
}

QString Refusal(const QString &password)
{
    if (password.isEmpty() || CountingCharacters(password) > 0)
        return {};
    return QStringLiteral("None of these characters counts for the compatible format: use letters "
                          "or digits, or choose Strong encryption.");
}

} // namespace CompatibleKeyStrength
