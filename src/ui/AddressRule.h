#pragma once

#include <QString>
#include <QUrl>

// How an entry's address is opened. An address with a scheme ("name://") is
// taken as written; any other is a web address and gets "https://". The web's
// own schemes open at once; any other hands the address to whatever program
// the desktop keeps for that scheme, which is asked about first, since
// addresses also arrive from imported files.
namespace AddressRule {

struct Target {
    QUrl url;          // invalid when the text is no address at all
    QString scheme;    // lower case
    bool askFirst = false;
};

Target For(const QString &address);

} // namespace AddressRule
