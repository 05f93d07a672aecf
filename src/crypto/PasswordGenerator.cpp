#include "crypto/PasswordGenerator.h"

#include <QRandomGenerator>

#include <algorithm>

namespace PasswordGenerator {

QString Alphabet(bool symbols)
{
    QString chars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789&./:=?");
    if (symbols)
        chars += QStringLiteral("!#$%*+-@_~");
    return chars;
}

QString Generate(int length, bool symbols)
{
    const QString chars = Alphabet(symbols);
    length = std::clamp(length, MinLength, MaxLength);
    QString password(length, Qt::Uninitialized);
    // bounded() rejects draws beyond the largest multiple of the bound, so every
    // character is equally likely.
    QRandomGenerator *random = QRandomGenerator::system();
    for (QChar &c : password)
        c = chars.at(random->bounded(quint32(chars.size())));
    return password;
}

} // namespace PasswordGenerator
