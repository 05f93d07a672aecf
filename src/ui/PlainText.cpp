#include "ui/PlainText.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace PlainText {

QString Tip(const QString &text)
{
    // pre-wrap keeps runs of spaces as they are and still wraps long values.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
            + QStringLiteral("</p>");
}

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)
            || c == QChar(0x0085);
}

bool HasLineBreak(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), IsLineBreak);
}

QString WithoutTrailingLineBreaks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && IsLineBreak(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString Elided(const QString &text, const QFont &font, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

QString ElidedLines(const QString &text, const QFont &font, int width, int maxLines,
                    int firstLineWidth)
{
    if (text.isEmpty() || maxLines < 1)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const int room = lines.isEmpty() && firstLineWidth >= 0 ? firstLineWidth : width;
        line.setLineWidth(room);
        if (lines.size() == maxLines - 1) {
            // The last line that fits takes the rest, elided when it is too long.
            lines << Elided(text.mid(line.textStart()), font, room);
            break;
        }
        // A trailing space of a wrapped line is not shown.
        QString piece = text.mid(line.textStart(), line.textLength());
        if (piece.endsWith(u' ') && line.textStart() + line.textLength() < text.size())
            piece.chop(1);
        lines << piece;
    }
    layout.endLayout();
    return lines.join(u'\n');
}

} // namespace PlainText
