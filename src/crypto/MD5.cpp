#include "crypto/MD5.h"

#include "crypto/AnsiCodePage.h"
#include "crypto/SHA1.h"

#include <QByteArray>

#include <array>
#include <cmath>

namespace MD5 {

namespace {

constexpr int Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr quint32 Initial[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

const std::array<quint32, 64> &stepConstants()
{
    static const std::array<quint32, 64> table = [] {
        std::array<quint32, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[size_t(i)] = quint32(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return t;
    }();
    return table;
}

int blockWordIndex(int step)
{
    switch (step / 16) {
    case 0: return step;
    case 1: return (5 * step + 1) % 16;
    case 2: return (3 * step + 5) % 16;
    default: return (7 * step) % 16;
    }
}

Result<QByteArray> paddedMessage(const QString &text)
{
    if (text.size() > MaxTextLength)
        return Error{ErrorKind::TooLong,
                     QStringLiteral("A text of %1 characters is too long for the digest; "
                                    "it takes at most %2.")
                             .arg(text.size())
                             .arg(MaxTextLength)};
    const quint16 bits = quint16(text.size() * 8);
    QByteArray message = AnsiCodePage::ToBytes(text);
    message.append(char(0x80));
    while (message.size() % 64 != 56)
        message.append('\0');
    message.append(char(bits & 0xFF));
    message.append(char(bits >> 8));
    message.append(6, '\0');
    return message;
}

QString lowerHex8(quint32 word)
{
    return QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
}

// Positions 7, 5, 3 and 1 of each chaining word's text, two digits each.
QString cutOutput(const QString (&words)[4])
{
    QString out;
    out.reserve(32);
    for (const QString &w : words)
        for (int pos : {6, 4, 2, 0})
            out += w.mid(pos, 2);
    return out;
}

quint32 littleEndianWord(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

quint32 roundFunction(int round, quint32 b, quint32 c, quint32 d)
{
    switch (round) {
    case 0: return d ^ (b & (c ^ d));
    case 1: return c ^ (d & (b ^ c));
    case 2: return b ^ c ^ d;
    default: return c ^ (b | ~d);
    }
}

quint32 rotl(quint32 v, int s)
{
    return (v << s) | (v >> (32 - s));
}

} // namespace

Result<QString> MD5String(const QString &text)
{
    const auto message = paddedMessage(text);
    if (!message)
        return message.error();
    const auto &T = stepConstants();
    quint64 chain[4] = {Initial[0], Initial[1], Initial[2], Initial[3]};
    const QByteArray &m = message.value();
    for (qsizetype offset = 0; offset < m.size(); offset += 64) {
        quint32 X[16];
        for (int j = 0; j < 16; ++j)
            X[j] = littleEndianWord(m.constData() + offset + 4 * j);
        quint32 w[4] = {quint32(chain[0]), quint32(chain[1]), quint32(chain[2]), quint32(chain[3])};
        for (int i = 0; i < 64; ++i) {
            const int round = i / 16;
            // Steps update a, d, c, b in turn; the others follow in RFC order.
            const int ai = (4 - i % 4) % 4;
            quint32 &a = w[ai];
            const quint32 b = w[(ai + 1) % 4], c = w[(ai + 2) % 4], d = w[(ai + 3) % 4];
            a = b + rotl(a + roundFunction(round, b, c, d) + X[blockWordIndex(i)] + T[size_t(i)],
                         Shifts[round][i % 4]);
        }
        for (int k = 0; k < 4; ++k)
            chain[k] += w[k];
    }
    QString words[4];
    for (int k = 0; k < 4; ++k)
        words[k] = QStringLiteral("%1").arg(chain[k], 8, 16, QLatin1Char('0')).toUpper();
    return cutOutput(words);
}

QString MD5Step(const QString &f, const QString &a, const QString &b, const QString &x,
                const QString &t, int s)
{
    using namespace SHA1;
    return HexAdd32(HexRotL(HexAdd32(HexAdd32(a, f), HexAdd32(x, t)), s), b);
}

void MD5FF(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s)
{
    using namespace SHA1;
    a = MD5Step(HexXor(d, HexAnd(b, HexXor(c, d))), a, b, x, t, s);
}

void MD5GG(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s)
{
    using namespace SHA1;
    a = MD5Step(HexXor(c, HexAnd(d, HexXor(b, c))), a, b, x, t, s);
}

void MD5HH(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s)
{
    using namespace SHA1;
    a = MD5Step(HexXor(b, HexXor(c, d)), a, b, x, t, s);
}

void MD5II(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s)
{
    using namespace SHA1;
    a = MD5Step(HexXor(c, HexOr(b, HexNot(d))), a, b, x, t, s);
}

Result<QString> MD5StringByWordText(const QString &text)
{
    using Step = void (*)(QString &, const QString &, const QString &, const QString &,
                          const QString &, const QString &, int);
    static constexpr Step Rounds[4] = {MD5FF, MD5GG, MD5HH, MD5II};

    const auto message = paddedMessage(text);
    if (!message)
        return message.error();
    const auto &T = stepConstants();
    QString chain[4];
    for (int k = 0; k < 4; ++k)
        chain[k] = lowerHex8(Initial[k]);
    const QByteArray &m = message.value();
    for (qsizetype offset = 0; offset < m.size(); offset += 64) {
        QString X[16];
        for (int j = 0; j < 16; ++j)
            X[j] = lowerHex8(littleEndianWord(m.constData() + offset + 4 * j)).toUpper();
        QString w[4] = {chain[0], chain[1], chain[2], chain[3]};
        for (int i = 0; i < 64; ++i) {
            const int ai = (4 - i % 4) % 4;
            Rounds[i / 16](w[ai], w[(ai + 1) % 4], w[(ai + 2) % 4], w[(ai + 3) % 4],
                           X[blockWordIndex(i)], lowerHex8(T[size_t(i)]), Shifts[i / 16][i % 4]);
        }
        for (int k = 0; k < 4; ++k)
            chain[k] = SHA1::HexAdd(chain[k], w[k]);
    }
    return cutOutput(chain);
}

} // namespace MD5
