#pragma once

#include "entries/PassItem.h"
#include "ui/EntryField.h"

#include <QString>

class ClipboardGuard;

// Copies from an entry to the clipboard, as a secret that clears. Nothing is
// copied from an empty field; what to tell then is returned, else nothing.
namespace EntryCopy {

QString Field(ClipboardGuard &clipboard, const PassItem &item, EntryField field);
// The code of the one-time password otp at nowSecs since 1970.
QString Code(ClipboardGuard &clipboard, const QString &otp, qint64 nowSecs);

} // namespace EntryCopy
