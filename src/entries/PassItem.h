#pragma once

#include <QString>

// One site or service the user keeps a login for. A new field joins the
// comparison in Merge::SameEntry too.
class PassItem {
public:
    QString Site;
    QString UserName;
    QString PassWord;
    QString URL;
    QString Key;

    // The four fields joined by "|", built from the current values on each call.
    QString RawData() const;
};
