#include "crypto/Base32.h"

namespace Base32 {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// The value of one base32 character of either case, or -1.
int valueOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
        return u - u'A';
    if (u >= u'a' && u <= u'z')
        return u - u'a';
    if (u >= u'2' && u <= u'7')
        return u - u'2' + 26;
    return -1;
}

Error refused(const QString &reason)
{
    return Error{ErrorKind::Failed, reason};
}

} // namespace

QByteArray Encode(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve((bytes.size() + 4) / 5 * 8);
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | uchar(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.append(Alphabet[(buffer >> bits) & 31]);
        }
    }
    if (bits > 0)
        out.append(Alphabet[(buffer << (5 - bits)) & 31]);
    while (out.size() % 8 != 0)
        out.append('=');
    return out;
}

Result<QByteArray> Decode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 5 / 8);
    quint32 buffer = 0;
    int bits = 0;
    qsizetype characters = 0;
    bool padding = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace())
            continue;
        if (c == u'=') {
            padding = true;
            continue;
        }
        const int value = valueOf(c);
        if (value < 0)
            return refused(QStringLiteral("Character %1 of the secret is not base32: a secret "
                                          "holds only the letters A to Z and the digits 2 to 7.")
                                   .arg(i + 1));
        if (padding)
            return refused(QStringLiteral("The secret goes on after its \"=\" padding at "
                                          "character %1: \"=\" may only end it.")
                                   .arg(i + 1));
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        ++characters;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    // Each 8 characters carry 5 bytes; a last group of 1, 3 or 6 characters
    // holds no whole byte more than a shorter one would, so no encoder writes it.
    const qsizetype rest = characters % 8;
    if (rest == 1 || rest == 3 || rest == 6)
        return refused(QStringLiteral("The secret has %1 base32 characters, a length that no "
                                      "secret has: a character is missing or one too many.")
                               .arg(characters));
    return out;
}

} // namespace Base32
