#pragma once

#include <QString>

// A count and its noun in agreement: "1 entry", "2 entries", "0 entries".
inline QString Counted(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}
