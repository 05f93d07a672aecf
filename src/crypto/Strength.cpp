#include "crypto/Strength.h"

#include "crypto/SecretBytes.h"

#include <zxcvbn.h>

#include <cmath>
#include <vector>

namespace Strength {

namespace {

// Beyond this many characters the level is decided already; the estimate's
// work grows with the length, and a pasted text may be long.
constexpr qsizetype MaxEstimated = 256;

// The lower bound, in bits, of each level above VeryWeak. 40 bits is about a
// trillion guesses: minutes for an offline attack on a fast hash.
constexpr double WeakBits = 20;
constexpr double FairBits = 40;
constexpr double GoodBits = 60;
constexpr double StrongBits = 80;

Level levelOf(double bits)
{
    if (bits >= StrongBits)
        return Level::Strong;
    if (bits >= GoodBits)
        return Level::Good;
    if (bits >= FairBits)
        return Level::Fair;
    if (bits >= WeakBits)
        return Level::Weak;
    return Level::VeryWeak;
}

} // namespace

Estimate Of(const QString &password, const QStringList &contextWords)
{
    if (password.isEmpty())
        return {};
    QByteArray text = password.left(MaxEstimated).toUtf8();
    std::vector<QByteArray> words;
    for (const QString &word : contextWords)
        if (!word.isEmpty())
            words.push_back(word.toUtf8());
    std::vector<const char *> dictionary;
    for (const QByteArray &word : words)
        dictionary.push_back(word.constData());
    dictionary.push_back(nullptr);
    const double bits = ZxcvbnMatch(text.constData(), dictionary.data(), nullptr);
    Wipe(text);
    return {bits, levelOf(bits)};
}

bool IsWeak(const Estimate &estimate)
{
    return estimate.level <= Level::Weak;
}

QString LevelName(Level level)
{
    switch (level) {
    case Level::VeryWeak:
        return QStringLiteral("very weak");
    case Level::Weak:
        return QStringLiteral("weak");
    case Level::Fair:
        return QStringLiteral("fair");
    case Level::Good:
        return QStringLiteral("good");
    case Level::Strong:
        break;
    }
    return QStringLiteral("strong");
}

QString Describe(const Estimate &estimate)
{
    return QStringLiteral("Strength: %1 (about 2^%2 guesses)")
            .arg(LevelName(estimate.level))
            .arg(std::lround(estimate.bits));
}

} // namespace Strength
