#include "transfer/ExportableText.h"

#include <optional>

namespace ExportableText {

namespace {

bool isXmlChar(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first code point the carrier cannot hold; a lone surrogate counts as
// itself.
std::optional<char32_t> firstRefused(const QString &text, Carrier carrier)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        } else if (c.isSurrogate()) {
            return code;
        }
        if (carrier == Carrier::Xml && !isXmlChar(code))
            return code;
    }
    return std::nullopt;
}

QString described(char32_t code)
{
    const QString number =
            QStringLiteral("U+%1").arg(QString::number(code, 16).toUpper(), 4, u'0');
    if (code >= 0xD800 && code <= 0xDFFF)
        return QStringLiteral("the lone surrogate %1 (half of a character)").arg(number);
    if (code < 0x20)
        return QStringLiteral("the control character %1").arg(number);
    return QStringLiteral("the character %1").arg(number);
}

} // namespace

Status Check(const QList<Transfer::Record> &records, Carrier carrier)
{
    const QString format = carrier == Carrier::Xml ? QStringLiteral("KeePass XML")
                                                   : QStringLiteral("a UTF-8 file");
    for (const Transfer::Record &r : records) {
        const std::pair<const QString *, QString> fields[] = {
                {&r.site, QStringLiteral("site")},
                {&r.userName, QStringLiteral("user name")},
                {&r.password, QStringLiteral("password")},
                {&r.url, QStringLiteral("address")},
                {&r.notes, QStringLiteral("notes")},
                {&r.otp, QStringLiteral("one-time password")}};
        for (const auto &[text, field] : fields)
            if (const auto code = firstRefused(*text, carrier))
                return Error{ErrorKind::Failed,
                             QStringLiteral("The entry \"%1\" cannot be exported: %3 stands "
                                            "in its %2, and %4 cannot hold it. Change the %2 "
                                            "and export again.")
                                     .arg(r.site, field, described(*code), format)};
    }
    return {};
}

} // namespace ExportableText
