#include "crypto/SHA1.h"

#include <QtGlobal>

namespace SHA1 {

namespace {

constexpr char Digits[] = "0123456789ABCDEF";

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}

QChar digit(int value)
{
    return QLatin1Char(Digits[value & 0xF]);
}

// The last eight digits of x, zero-filled on the left to eight.
QString lastEight(const QString &x)
{
    if (x.size() >= 8)
        return x.right(8);
    return QString(8 - x.size(), u'0') + x;
}

quint32 toWord(const QString &x)
{
    quint32 word = 0;
    for (QChar c : lastEight(x))
        word = (word << 4) | quint32(digitValue(c));
    return word;
}

QString fromWord(quint32 word)
{
    QString text(8, Qt::Uninitialized);
    for (int i = 7; i >= 0; --i, word >>= 4)
        text[i] = digit(int(word & 0xF));
    return text;
}

template <typename Op>
QString combineKeepingLead(const QString &x, const QString &y, Op op)
{
    const QString &longer = x.size() >= y.size() ? x : y;
    const QString &shorter = x.size() >= y.size() ? y : x;
    const qsizetype lead = longer.size() - shorter.size();
    QString result = longer.left(lead);
    result.reserve(longer.size());
    for (qsizetype i = 0; i < shorter.size(); ++i)
        result += digit(op(digitValue(longer[lead + i]), digitValue(shorter[i])));
    return result;
}

} // namespace

QString HexAdd(const QString &x, const QString &y)
{
    const qsizetype width = qMax(x.size(), y.size());
    QString sum(width, Qt::Uninitialized);
    int carry = 0;
    for (qsizetype i = 1; i <= width; ++i) {
        const int a = i <= x.size() ? digitValue(x[x.size() - i]) : 0;
        const int b = i <= y.size() ? digitValue(y[y.size() - i]) : 0;
        const int s = a + b + carry;
        sum[width - i] = digit(s);
        carry = s >> 4;
    }
    return carry ? QStringLiteral("1") + sum : sum;
}

QString HexAdd32(const QString &x, const QString &y)
{
    const QString sum = HexAdd(x, y);
    return sum.size() > 8 ? sum.right(8) : sum;
}

QString HexAnd(const QString &x, const QString &y)
{
    const qsizetype width = qMin(x.size(), y.size());
    const QString a = x.right(width);
    const QString b = y.right(width);
    QString result(width, Qt::Uninitialized);
    for (qsizetype i = 0; i < width; ++i)
        result[i] = digit(digitValue(a[i]) & digitValue(b[i]));
    return result;
}

QString HexOr(const QString &x, const QString &y)
{
    return combineKeepingLead(x, y, [](int a, int b) { return a | b; });
}

QString HexXor(const QString &x, const QString &y)
{
    return combineKeepingLead(x, y, [](int a, int b) { return a ^ b; });
}

QString HexNot(const QString &x)
{
    return fromWord(~toWord(x));
}

QString HexRotL(const QString &x, int n)
{
    n %= 32;
    if (n < 0)
        n += 32;
    if (n == 0)
        return x;
    const quint32 word = toWord(x);
    return fromWord((word << n) | (word >> (32 - n)));
}

} // namespace SHA1
