#include "crypto/PassEncrypt.h"

#include "crypto/SecretBytes.h"

#include <sodium.h>

#include <algorithm>

namespace {

constexpr int CharacterCount = 0x10000;

QString baseCharacters()
{
    QString base = QStringLiteral(" ");
    for (char c = '0'; c <= '9'; ++c)
        base += QLatin1Char(c);
    for (char c = 'A'; c <= 'Z'; ++c)
        base += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        base += QLatin1Char(c);
    return base;
}

// A character's byte in a file: Latin-1, "?" for a character outside it.
char fileByte(QChar c)
{
    return c.unicode() < 0x100 ? char(c.unicode()) : '?';
}

// s mod u, between 0 and u - 1, also for negative s.
int wrap(int s, int u)
{
    const int r = s % u;
    return r < 0 ? r + u : r;
}

} // namespace

const PassEncrypt &PassEncrypt::Standard()
{
    static const PassEncrypt standard = [] {
        PassEncrypt cipher;
        cipher.BuildAlphabet();
        cipher.ExtendAlphabet(Punctuation.toString());
        return cipher;
    }();
    return standard;
}

void PassEncrypt::BuildAlphabet()
{
    const QString base = baseCharacters();
    m_alphabet.clear();
    for (QChar c : base)
        m_alphabet.append(QString(c));
    m_alphabet.append(QString());
    rebuildLookup();
}

void PassEncrypt::ExtendAlphabet(const QString &characters)
{
    if (characters.isEmpty())
        return;
    if (m_alphabet.isEmpty())
        m_alphabet.append(QString());
    const int u = UpperBound();
    m_alphabet[u] = QString(characters.front());
    for (qsizetype i = 1; i < characters.size(); ++i)
        m_alphabet.append(QString(characters[i]));
    m_alphabet.append(QString());
    rebuildLookup();
}

void PassEncrypt::rebuildLookup()
{
    const int u = UpperBound();
    m_values.assign(CharacterCount, 0);
    m_inTable.assign(CharacterCount, 0);
    m_chars.clear();
    for (int i = 0; i <= u; ++i) {
        const QString &slot = m_alphabet[i];
        if (i < u)
            m_chars.push_back(slot.isEmpty() ? QChar() : slot.front());
        if (slot.size() != 1)
            continue;
        m_inTable[slot.front().unicode()] = 1;
        // Ascending order, later matches win: the highest index counts.
        if (i >= 1)
            m_values[slot.front().unicode()] = qint16(i);
    }
    m_wrapped.clear();
    m_wrappedBytes.clear();
    m_wrappedValues.clear();
    m_wrapOffset = 2 * u;
    if (u >= 1)
        for (int s = -2 * u; s <= 3 * u; ++s) {
            m_wrapped.push_back(charAt(s));
            m_wrappedBytes.push_back(fileByte(charAt(s)));
            m_wrappedValues.push_back(qint16(valueOf(charAt(s))));
        }
}

int PassEncrypt::CharIndex(QStringView cell) const
{
    const int u = UpperBound();
    if (u < 0)
        return 0;
    if (cell.size() == 1)
        return m_values[cell.front().unicode()];
    for (int i = u; i >= 1; --i)
        if (m_alphabet[i] == cell)
            return i;
    return 0;
}

QChar PassEncrypt::charAt(int s) const
{
    return m_chars[size_t(wrap(s, UpperBound()))];
}

QString PassEncrypt::WrapIndex(int s) const
{
    if (UpperBound() < 1)
        return QString();
    return m_alphabet[wrap(s, UpperBound())];
}

bool PassEncrypt::Carries(QStringView text) const
{
    if (m_inTable.empty())
        return text.isEmpty();
    for (QChar c : text)
        if (!m_inTable[c.unicode()])
            return false;
    return true;
}

Status PassEncrypt::checkUsable(qsizetype keyLength) const
{
    if (UpperBound() < 1)
        return Error{ErrorKind::Failed, QStringLiteral("The cipher table has not been built.")};
    if (keyLength == 0)
        return Error{ErrorKind::EmptyKey, QStringLiteral("The master password is empty.")};
    return {};
}

PassEncrypt::KeyValues PassEncrypt::keyValues(const QString &key) const
{
    KeyValues values;
    values.reserve(key.size());
    for (QChar c : key)
        values.push_back(valueOf(c));
    return values;
}

Result<QString> PassEncrypt::EncryptText(const QString &text, const QString &key) const
{
    if (text.isEmpty())
        return QString();
    if (const Status usable = checkUsable(key.size()); !usable)
        return usable.error();

    const int u = UpperBound();
    const KeyValues k = keyValues(key);
    const qsizetype n = text.size();
    const qsizetype m = k.size();
    QString out(n, Qt::Uninitialized);
    QChar *dst = out.data();
    const QChar *src = text.constData();
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int next = i + 1 < n ? valueOf(src[i + 1]) : u;
        dst[i] = wrapped(k[j] + valueOf(src[i]) + next);
        if (++j == m)
            j = 0;
    }
    return out;
}

PassEncrypt::PreparedKey::~PreparedKey()
{
    sodium_memzero(m_values.data(), size_t(m_values.size()) * sizeof(int));
}

PassEncrypt::PreparedKey PassEncrypt::Prepare(const QString &key) const
{
    PreparedKey prepared;
    if (UpperBound() >= 1)
        prepared.m_values = keyValues(key);
    return prepared;
}

Status PassEncrypt::AppendEncrypted(QStringView text, const QString &key, QByteArray &out) const
{
    if (text.isEmpty())
        return {};
    if (const Status usable = checkUsable(key.size()); !usable)
        return usable;
    return AppendEncrypted(text, Prepare(key), out);
}

namespace {

// Reads one character, from text or from bytes read as Latin-1.
inline char16_t codeAt(const QChar *text, qsizetype i)
{
    return text[i].unicode();
}

inline char16_t codeAt(const char *bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

} // namespace

template <typename Source>
Status PassEncrypt::encipher(const Source *src, qsizetype n, const PreparedKey &key,
                             QByteArray &out) const
{
    if (n == 0)
        return {};
    if (const Status usable = checkUsable(key.m_values.size()); !usable)
        return usable;
    const int u = UpperBound();
    const int *k = key.m_values.constData();
    const qsizetype m = key.m_values.size();
    const qsizetype at = out.size();
    out.resize(at + n);
    char *dst = out.data() + at;
    const qint16 *values = m_values.data();
    // Every value, the key's too, lies in [0, U], so every sum lies in
    // [0, 3U], within the wrapped table: no sum needs the slow path.
    const char *bytes = m_wrappedBytes.data() + m_wrapOffset;
    // Each character's value is looked up once: as the right neighbour, then
    // as the character itself. A pass of the key at a time, so that the inner
    // loop needs no wrap of the key position. The last character's neighbour
    // is the end.
    int value = values[codeAt(src, 0)];
    for (qsizetype start = 0; start + 1 < n; start += m) {
        const qsizetype count = std::min(m, n - 1 - start);
        const Source *from = src + start;
        char *to = dst + start;
        for (qsizetype j = 0; j < count; ++j) {
            const int next = values[codeAt(from, j + 1)];
            to[j] = bytes[k[j] + value + next];
            value = next;
        }
    }
    dst[n - 1] = bytes[k[(n - 1) % m] + value + u];
    return {};
}

Status PassEncrypt::AppendEncrypted(QStringView text, const PreparedKey &key,
                                    QByteArray &out) const
{
    return encipher(text.constData(), text.size(), key, out);
}

Status PassEncrypt::AppendEncryptedLatin1(QByteArrayView text, const PreparedKey &key,
                                          QByteArray &out) const
{
    return encipher(text.data(), text.size(), key, out);
}

Result<QString> PassEncrypt::DecryptText(const QString &text, const QString &key) const
{
    QString out = text;
    if (const Status done = DecryptInPlace(out, key); !done)
        return done.error();
    return out;
}

template <typename Source>
void PassEncrypt::decipher(const Source *srcA, qsizetype nA, QChar *a, const Source *srcB,
                           qsizetype nB, QChar *b, const KeyValues &keys) const
{
    const int u = UpperBound();
    const int *k = keys.constData();
    const qsizetype m = keys.size();
    const qint16 *values = m_values.data();
    // Every s in [low, high) has its character and that character's value
    // ready; outside it (a table with repeated characters) charAt wraps.
    const int low = -m_wrapOffset;
    const int high = int(m_wrapped.size()) - m_wrapOffset;
    const QChar *chars = m_wrapped.data() + m_wrapOffset;
    const qint16 *charValues = m_wrappedValues.data() + m_wrapOffset;
    // Right to left, each character read once, right before its place is
    // written: a source may be its own output. Each character depends on the
    // one to its right, so one text is a chain of dependent lookups; two
    // texts stepped together are two chains the processor runs side by side.
    struct Chain {
        const Source *src;
        QChar *out;
        qsizetype i;
        qsizetype j; // the key position of character i
        int next;    // the value of character i + 1
    };
    Chain first{srcA, a, nA - 1, nA > 0 ? (nA - 1) % m : 0, u};
    Chain second{srcB, b, nB - 1, nB > 0 ? (nB - 1) % m : 0, u};
    const auto step = [&](Chain &c) {
        const int s = values[codeAt(c.src, c.i)] - k[c.j] - c.next;
        if (s >= low && s < high) {
            c.out[c.i] = chars[s];
            c.next = charValues[s];
        } else {
            const QChar plain = charAt(s);
            c.out[c.i] = plain;
            c.next = valueOf(plain);
        }
        if (--c.j < 0)
            c.j = m - 1;
        --c.i;
    };
    while (first.i >= 0 && second.i >= 0) {
        step(first);
        step(second);
    }
    while (first.i >= 0)
        step(first);
    while (second.i >= 0)
        step(second);
}

Status PassEncrypt::DecryptInPlace(QString &text, const QString &key) const
{
    if (text.isEmpty())
        return {};
    if (const Status usable = checkUsable(key.size()); !usable)
        return usable;
    // data() copies the text first if it is shared.
    QChar *c = text.data();
    decipher<QChar>(c, text.size(), c, nullptr, 0, nullptr, keyValues(key));
    return {};
}

Status PassEncrypt::DecryptLatin1(QByteArrayView bytes, const QString &key, QString &text) const
{
    return DecryptLatin1(bytes, {}, key, text, text);
}

Status PassEncrypt::DecryptLatin1(QByteArrayView first, QByteArrayView second,
                                  const QString &key, QString &firstText,
                                  QString &secondText) const
{
    ResizeWiping(firstText, first.size());
    if (!second.isEmpty())
        ResizeWiping(secondText, second.size());
    if (first.isEmpty() && second.isEmpty())
        return {};
    if (const Status usable = checkUsable(key.size()); !usable)
        return usable;
    decipher(first.constData(), first.size(), firstText.data(), second.constData(),
             second.size(), second.isEmpty() ? nullptr : secondText.data(), keyValues(key));
    return {};
}
