#pragma once

#include "Result.h"
#include "platform/FileStatus.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A data file as lines of text, before any line is interpreted.
namespace DataFileText {

// The bytes without the UTF-8 byte-order mark that an editor may put first.
QByteArrayView WithoutBom(QByteArrayView bytes);

// UTF-8 when the bytes begin with its byte-order mark (dropped) or are valid
// UTF-8 holding a multi-byte sequence; Windows-1252 otherwise.
QString Decode(const QByteArray &bytes);

// CR LF or a lone CR ends a line; a lone LF stays in its line. A line end at
// the very end of the text starts no further line.
QStringList SplitLines(const QString &text);

// SplitLines(Decode(bytes)), without holding the whole text twice.
QStringList LinesOf(const QByteArray &bytes);

// Whether every byte is ASCII: each byte is then its character in either
// encoding, and no byte-order mark is there to drop.
bool IsAscii(QByteArrayView bytes);
// line set to ASCII bytes' characters, in its own storage when that is large
// enough; storage it outgrows is wiped.
void Latin1Into(QByteArrayView ascii, QString &line);
// How many CRs bytes hold: one less than the most lines they can split into.
qsizetype CountLineEnds(QByteArrayView bytes);
// Each line of ASCII bytes as LinesOf splits them, counted from 0, until
// visit returns false: no line is copied.
void ForEachAsciiLine(QByteArrayView bytes,
                      const std::function<bool(qsizetype, QByteArrayView)> &visit);

// Data.Raw.txt's lines: as LinesOf, except that bytes holding no CR at all
// (a file written on Linux) end a line at each LF.
QStringList PlainLinesOf(const QByteArray &bytes);

// A whole file's bytes. An unreadable file, or a folder, is an error that
// names the file and the reason. status, when given, receives the open file's
// status, or nothing when the file changed while it was read.
Result<QByteArray> ReadBytes(const QString &path, std::optional<FileStatus> *status = nullptr);

// Reads, decodes and splits a whole file. An unreadable file is an error that
// names the file and the system's reason.
Result<QStringList> ReadLines(const QString &path);
// The same for Data.Raw.txt, split by PlainLinesOf.
Result<QStringList> ReadPlainLines(const QString &path);

} // namespace DataFileText
