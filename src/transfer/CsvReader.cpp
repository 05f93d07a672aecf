#include "transfer/CsvReader.h"

namespace CsvReader {

namespace {

Error problem(qsizetype line, const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("line %1: %2").arg(line).arg(what)};
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Moves past one line end at i (CR LF counts as one) and counts the line.
void skipLineEnd(const QString &text, qsizetype &i, qsizetype &line)
{
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
    ++i;
    ++line;
}

} // namespace

Result<QList<Row>> Parse(const QString &text, const Dialect &dialect)
{
    const QChar sep = dialect.separator;
    QList<Row> rows;
    const qsizetype n = text.size();
    qsizetype i = 0;
    qsizetype line = 1;
    while (i < n) {
        if (isLineEnd(text[i])) {
            skipLineEnd(text, i, line);
            continue;
        }
        Row row;
        row.lineNumber = line;
        while (true) {
            QString field;
            if (i < n && text[i] == u'"') {
                const qsizetype opened = line;
                ++i;
                while (true) {
                    if (i >= n)
                        return problem(opened, QStringLiteral("a quoted field starts here and is "
                                                              "never closed."));
                    const QChar c = text[i];
                    if (dialect.backslashEscapes && c == u'\\' && i + 1 < n
                        && (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
                        field += text[i + 1];
                        i += 2;
                        continue;
                    }
                    if (c == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                        ++line;
                    field += c;
                    ++i;
                }
                if (i < n && text[i] != sep && !isLineEnd(text[i]))
                    return problem(line, QStringLiteral("text follows a closing quote; a quote "
                                                        "inside a quoted field must be doubled."));
            } else {
                const qsizetype start = i;
                while (i < n && text[i] != sep && !isLineEnd(text[i])) {
                    if (text[i] == u'"')
                        return problem(line, QStringLiteral("a quote stands inside a field that "
                                                            "does not begin with one; such a "
                                                            "field must be quoted whole."));
                    ++i;
                }
                field = text.mid(start, i - start);
            }
            row.fields.append(field);
            if (i < n && text[i] == sep) {
                ++i;
                continue;
            }
            break;
        }
        rows.append(std::move(row));
        if (i < n)
            skipLineEnd(text, i, line);
    }
    return rows;
}

} // namespace CsvReader
