#include "store/CheckSum.h"

#include "crypto/MD5.h"

namespace CheckSum {

Result<QString> HashString(const QString &text)
{
    return MD5::MD5String(text);
}

Result<QString> GetCheckSum(const QString &text)
{
    const auto hash = HashString(text);
    if (!hash)
        return hash.error();
    return hash.value().left(Length).toUpper();
}

bool CheckMD5(const QString &nLine, const QString &eSum, bool &digestChecked)
{
    const auto sum = GetCheckSum(nLine);
    if (!sum || sum.value() != eSum)
        return false;
    digestChecked = true;
    return true;
}

bool IsWellFormed(const QString &eSum)
{
    if (eSum.size() != Length)
        return false;
    for (QChar c : eSum)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

} // namespace CheckSum
