#include "crypto/PasswordGenerator.h"

#include <QRandomGenerator>

#include <algorithm>

namespace PasswordGenerator {

namespace {

bool isSymbol(QChar c)
{
    return !c.isLetter() && !c.isDigit();
}

bool holdsEveryClass(const QString &password, Choice choice)
{
    const auto has = [&password](bool (*inClass)(QChar)) {
        return std::any_of(password.begin(), password.end(), inClass);
    };
    return has([](QChar c) { return c.isLetter(); }) && has([](QChar c) { return c.isDigit(); })
            && (!choice.symbols || has(isSymbol));
}

} // namespace

QString Alphabet(Choice choice)
{
    QString chars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    if (choice.symbols)
        chars += QStringLiteral("&./:=?!#$%*+-@_~");
    if (choice.withoutLookalikes)
        chars.removeIf([](QChar c) { return QStringView(Lookalikes).contains(c); });
    return chars;
}

QString Generate(int length, Choice choice)
{
    const QString chars = Alphabet(choice);
    length = std::clamp(length, MinLength, MaxLength);
    QString password(length, Qt::Uninitialized);
    // bounded() rejects draws beyond the largest multiple of the bound, so every
    // character is equally likely. A password without one of the chosen classes
    // is drawn again whole: every password that holds them all stays equally
    // likely, and no place is reserved for a class.
    QRandomGenerator *random = QRandomGenerator::system();
    do {
        for (QChar &c : password)
            c = chars.at(random->bounded(quint32(chars.size())));
    } while (!holdsEveryClass(password, choice));
    return password;
}

} // namespace PasswordGenerator
