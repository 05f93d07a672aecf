#pragma once

#include <QByteArray>
#include <QStringView>

// The digest reads one byte per character: its Windows-1252 code, or "?" for a
// character that Windows-1252 lacks.
namespace AnsiCodePage {

char ToByte(QChar c);
QByteArray ToBytes(QStringView text);

} // namespace AnsiCodePage
