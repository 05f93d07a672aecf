#pragma once

#include "Result.h"

#include <QString>
#include <QByteArrayView>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <vector>

// The alphabet cipher. Each character is replaced by the table character whose
// index is the sum (enciphering) or difference (deciphering) of its own value,
// the key character's value and its right neighbour's value, modulo U.
//
// The table is the interface; a lookup of every 16-bit character's value is
// derived from it whenever it changes, so the hot loop never searches it.
class PassEncrypt {
public:
    // The characters start-up appends after the base table, in table order.
    static constexpr QStringView Punctuation = u"&./:=?|";

    // The table as start-up leaves it: the base characters, then Punctuation.
    static const PassEncrypt &Standard();

    void BuildAlphabet();
    void ExtendAlphabet(const QString &characters);

    // Slots 0 to U; the last one, the end slot, is empty.
    const QStringList &Alphabet() const { return m_alphabet; }
    int UpperBound() const { return int(m_alphabet.size()) - 1; }

    // The highest index among 1 to U whose slot equals cell, 0 when none does;
    // the empty end cell therefore gives U.
    int CharIndex(QStringView cell) const;
    // The table character at index s mod U.
    QString WrapIndex(int s) const;

    Result<QString> EncryptText(const QString &text, const QString &key) const;
    // Appends EncryptText(text, key) to out, one byte per character (Latin-1,
    // "?" for a table character outside it): a file is built in one buffer.
    Status AppendEncrypted(QStringView text, const QString &key, QByteArray &out) const;
    // A master password's table values, looked up once for all the lines of a
    // file; wiped when dropped.
    class PreparedKey {
    public:
        ~PreparedKey();

    private:
        friend class PassEncrypt;
        QVarLengthArray<int, 64> m_values;
    };
    PreparedKey Prepare(const QString &key) const;
    Status AppendEncrypted(QStringView text, const PreparedKey &key, QByteArray &out) const;
    // The same for text in Latin-1 bytes, such as a stored line (ASCII).
    Status AppendEncryptedLatin1(QByteArrayView text, const PreparedKey &key,
                                 QByteArray &out) const;
    Result<QString> DecryptText(const QString &text, const QString &key) const;
    // DecryptText into text itself: no second copy of a text it alone holds.
    Status DecryptInPlace(QString &text, const QString &key) const;
    // DecryptText of bytes read as Latin-1, into text, which reuses its own
    // storage when that is large enough; storage it outgrows is wiped.
    Status DecryptLatin1(QByteArrayView bytes, const QString &key, QString &text) const;
    // The same for two texts at once, nearly twice as fast as one after the
    // other. An empty second leaves secondText as it is.
    Status DecryptLatin1(QByteArrayView first, QByteArrayView second, const QString &key,
                         QString &firstText, QString &secondText) const;

    // True when every character of text is in the table.
    bool Carries(QStringView text) const;
    bool Carries(QChar c) const { return !m_inTable.empty() && m_inTable[c.unicode()]; }

private:
    void rebuildLookup();
    Status checkUsable(qsizetype keyLength) const;
    using KeyValues = QVarLengthArray<int, 64>;
    KeyValues keyValues(const QString &key) const;
    // Appends the enciphering of n characters of src to out, one byte each.
    template <typename Source>
    Status encipher(const Source *src, qsizetype n, const PreparedKey &key, QByteArray &out) const;
    // Deciphers nA characters of srcA into a and nB of srcB into b (each
    // output may be its source).
    template <typename Source>
    void decipher(const Source *srcA, qsizetype nA, QChar *a, const Source *srcB, qsizetype nB,
                  QChar *b, const KeyValues &keys) const;
    int valueOf(QChar c) const { return m_values[c.unicode()]; }
    QChar charAt(int s) const;
    // Sums and differences of three values lie in [-2U, 3U]; outside that
    // range (a table with repeated characters) the slow path wraps them.
    QChar wrapped(int s) const
    {
        const int slot = s + m_wrapOffset;
        return unsigned(slot) < m_wrapped.size() ? m_wrapped[size_t(slot)] : charAt(s);
    }

    QStringList m_alphabet;
    std::vector<qint16> m_values; // CharIndex of every single 16-bit character
    std::vector<QChar> m_chars;   // slot characters 0 to U - 1
    std::vector<QChar> m_wrapped; // the character for every s in [-2U, 3U]
    std::vector<char> m_wrappedBytes; // and its byte in a file
    std::vector<qint16> m_wrappedValues; // and that character's value
    int m_wrapOffset = 0;
    std::vector<quint8> m_inTable; // whether a character stands in any slot
};
