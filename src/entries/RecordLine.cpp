#include "entries/RecordLine.h"

namespace RecordLine {

QString Join(const Fields &fields)
{
    QString line;
    line.reserve(fields.Site.size() + fields.UserName.size() + fields.PassWord.size()
                 + fields.URL.size() + 3);
    line += fields.Site;
    line += Separator;
    line += fields.UserName;
    line += Separator;
    line += fields.PassWord;
    line += Separator;
    line += fields.URL;
    return line;
}

Fields Split(QStringView line, qsizetype *pieceCount)
{
    Fields fields;
    QString *targets[] = {&fields.Site, &fields.UserName, &fields.PassWord, &fields.URL};
    qsizetype pieces = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype bar = line.indexOf(Separator, start);
        const qsizetype end = bar < 0 ? line.size() : bar;
        if (pieces < 4)
            *targets[pieces] = line.mid(start, end - start).toString();
        ++pieces;
        if (bar < 0)
            break;
        start = bar + 1;
    }
    if (pieceCount)
        *pieceCount = pieces;
    return fields;
}

} // namespace RecordLine
