#pragma once

#include <QString>
#include <QStringView>

// The record line: Site "|" UserName "|" PassWord "|" URL, without escapes.
namespace RecordLine {

inline constexpr QChar Separator = u'|';

struct Fields {
    QString Site;
    QString UserName;
    QString PassWord;
    QString URL;

    friend bool operator==(const Fields &, const Fields &) = default;
};

QString Join(const Fields &fields);

// Splits at every "|": pieces one to four are the fields, later pieces are
// ignored, missing pieces leave their fields empty. pieceCount, when given,
// receives the number of pieces the line held.
Fields Split(QStringView line, qsizetype *pieceCount = nullptr);

} // namespace RecordLine
