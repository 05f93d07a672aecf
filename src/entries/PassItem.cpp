#include "entries/PassItem.h"

#include "crypto/Totp.h"
#include "entries/RecordLine.h"

QString PassItem::RawData() const
{
    return RecordLine::Join({Site, UserName, PassWord, URL});
}

Status PassItem::CheckOtp(const QString &otp)
{
    if (otp.isEmpty())
        return {};
    const auto parsed = Totp::Parse(otp);
    if (!parsed)
        return parsed.error();
    return {};
}
