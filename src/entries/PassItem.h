#pragma once

#include "Result.h"

#include <QString>

// One site or service the user keeps a login for. A new field joins the
// comparison in Merge::SameEntry and Merge::Identical too.
class PassItem {
public:
    QString Site;
    QString UserName;
    QString PassWord;
    QString URL;
    QString Key;
    // Free text, line breaks included.
    QString Notes;
    // The one-time password: an otpauth://totp/ URI or a bare base32 secret,
    // exactly as given; empty for none.
    QString Otp;

    // Wipes every field whose text this entry alone holds: a store's text
    // does not linger in freed memory once a reload, a merge or the end of
    // the program drops its entries.
    ~PassItem();

    // The four fields joined by "|", built from the current values on each call.
    QString RawData() const;

    // Whether Notes or Otp holds anything: what the four-field record line
    // cannot carry.
    bool HasNewFields() const { return !Notes.isEmpty() || !Otp.isEmpty(); }

    // An empty otp, or one that codes can be computed from; otherwise the
    // reason it is refused (a counter-based URI, a secret that is not base32,
    // an algorithm other than SHA1, SHA256 and SHA512, digits outside 6 to 8).
    static Status CheckOtp(const QString &otp);
};
