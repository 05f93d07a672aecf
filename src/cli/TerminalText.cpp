#include "cli/TerminalText.h"

namespace TerminalText {

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString hex(char16_t c, int width)
{
    return QString::number(c, 16).toUpper().rightJustified(width, u'0');
}

} // namespace

QString Escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isControl(c))
            shown += QStringLiteral("\\x") + hex(c, 2);
        else if (isBidiControl(c))
            shown += QStringLiteral("\\u{") + hex(c, 4) + u'}';
        else
            shown += ch;
    }
    return shown;
}

} // namespace TerminalText
