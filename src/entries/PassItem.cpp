#include "entries/PassItem.h"

#include "crypto/SecretBytes.h"
#include "crypto/Totp.h"
#include "entries/RecordLine.h"

PassItem::~PassItem()
{
    // A text still shared is left to its other holders: wiping it here would
    // copy it first.
    for (QString *field : {&Site, &UserName, &PassWord, &URL, &Key, &Notes, &Otp})
        if (field->isDetached())
            Wipe(*field);
}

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
