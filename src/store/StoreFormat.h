#pragma once

#include <QByteArrayView>
#include <QString>

// The two forms Data.txt can take. Compatible is the default: the check digest
// and the alphabet cipher that older readers know. Sealed is the libsodium
// store that the user chooses for real protection.
enum class StoreFormat { Compatible, Sealed };

// The format a Data.txt's bytes claim by their first line, read after a
// byte-order mark that an editor may have put first. A damaged sealed
// store still counts as sealed, so that its reader can say what is wrong.
StoreFormat DetectFormat(QByteArrayView bytes);

// "compatible" or "sealed", for reports.
QString FormatName(StoreFormat format);
