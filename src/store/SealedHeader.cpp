/*
 * Writes and reads the three header lines of a sealed store. The first gives the format's version,
 * the second the argon2id limits and the salt in upper-case hex, and the third the nonce. Text
 * writes each line with CR LF after it. Parse checks each given line against a pattern anchored at
 * both ends, refuses any version but its own, reads the limits and checks them, and then decodes
 * the salt and nonce. Each refusal names the line and what it should read.
 */
#include "store/SealedHeader.h"

#include <QRegularExpression>

#include <sodium.h>

// The header's nonce must be exactly as long as the nonce libsodium's XChaCha20-Poly1305 takes;
// the build fails otherwise.
static_assert(SealedHeader::NonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);

namespace {

QByteArray upperHex(const unsigned char *bytes, qsizetype size)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), size).toHex().toUpper();
}

Error damaged(int line, const QString &expected)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("Line %1 of Data.txt should read \"%2\", and it does not. The "
                                "file may have been damaged; restore it from a backup copy.")
                         .arg(line)
                         .arg(expected)};
}

// The pattern that matched the digits decides how many bytes are decoded and copied: the 48 nonce
// digits give 24 bytes.
template <size_t N>
void fromHex(QByteArrayView hex, std::array<unsigned char, N> &out)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toByteArray());
    std::copy(bytes.cbegin(), bytes.cend(), out.begin());
}

} // namespace

QByteArray SealedHeader::Text() const
{
    QByteArray text;
    // Build uses these exact bytes as the associated data, so any byte written here is covered by
    // the tag.
    text += Magic.toByteArray() + ' ' + QByteArray::number(Version) + "\r\n";
    text += "argon2id ops=" + QByteArray::number(kdf.opsLimit) + " mem="
            + QByteArray::number(kdf.memLimit) + " salt="
            + upperHex(kdf.salt.data(), kdf.salt.size()) + "\r\n";
    text += "xchacha20poly1305 nonce=" + upperHex(nonce.data(), nonce.size()) + "\r\n";
    return text;
}

Result<SealedHeader> SealedHeader::Parse(QByteArrayView line1, QByteArrayView line2,
                                         QByteArrayView line3)
{
    // The \A and \z anchors make the whole line match, so a trailing space or a stray CR is
    // refused.
    static const QRegularExpression version(QStringLiteral("\\AVAULTRINE-SEALED ([0-9]{1,9})\\z"));
    static const QRegularExpression kdf(QStringLiteral(
            "\\Aargon2id ops=([0-9]{1,19}) mem=([0-9]{1,19}) salt=([0-9A-F]{32})\\z"));
    static const QRegularExpression cipher(QStringLiteral("\\Axchacha20poly1305 nonce=([0-9A-F]{48})\\z"));

    // Each byte becomes one Latin-1 character, so a non-ASCII byte cannot match and fails the
    // line.
    const auto v = version.match(QString::fromLatin1(line1));
    if (!v.hasMatch())
        return damaged(1, QStringLiteral("VAULTRINE-SEALED 1"));
    // The version is compared as text: "01" reads as version 01 and is refused as another version,
    // though its value is 1.
    if (v.captured(1) != QString::number(Version))
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("Data.txt is a sealed store of version %1, and this Vaultrine "
                                    "reads version %2 only. Open it with the Vaultrine that "
                                    "wrote it.")
                             .arg(v.captured(1))
                             .arg(Version)};

    SealedHeader header;
    const auto k = kdf.match(QString::fromLatin1(line2));
    if (!k.hasMatch())
        return damaged(2, QStringLiteral("argon2id ops=<number> mem=<number> salt=<32 hex digits>"));
    bool opsOk = false;
    bool memOk = false;
    header.kdf.opsLimit = k.captured(1).toULongLong(&opsOk);
    header.kdf.memLimit = k.captured(2).toULongLong(&memOk);
    if (!opsOk || !memOk)
        return damaged(2, QStringLiteral("argon2id ops=<number> mem=<number> salt=<32 hex digits>"));
    // The limits are checked before the salt is decoded, so a header with limits out of bounds is
    // refused without going further.
    if (const Status limits = header.kdf.Check(); !limits)
        return limits.error();
    fromHex(k.capturedView(3).toLatin1(), header.kdf.salt);

    const auto c = cipher.match(QString::fromLatin1(line3));
    if (!c.hasMatch())
        return damaged(3, QStringLiteral("xchacha20poly1305 nonce=<48 hex digits>"));
    fromHex(c.capturedView(1).toLatin1(), header.nonce);
    return header;
}
