#include "transfer/kdbx/KdbxHeader.h"

#include "transfer/kdbx/VariantDictionary.h"

#include <QtEndian>

#include <optional>

namespace Kdbx {

namespace {

constexpr uint32_t Signature1 = 0x9AA2D903;
constexpr uint32_t Signature2 = 0xB54BFB67;
// KeePass 1's .kdb files share the first signature.
constexpr uint32_t KeePass1Signature2 = 0xB54BFB65;

enum Field : uint8_t {
    EndOfHeader = 0,
    CipherId = 2,
    Compression = 3,
    MasterSeed = 4,
    TransformSeed = 5,
    TransformRounds = 6,
    EncryptionIv = 7,
    ProtectedStreamKey = 8,
    StreamStartBytes = 9,
    InnerRandomStreamId = 10,
    KdfParameters = 11,
};

const QByteArray AesCipher = QByteArray::fromHex("31c1f2e6bf714350be5805216afc5aff");
const QByteArray ChaChaCipher = QByteArray::fromHex("d6038a2b8b6f4cb5a524339a31dbb59a");
const QByteArray TwofishCipher = QByteArray::fromHex("ad68f29f576f4bb9a36ad47af965346c");
const QByteArray AesKdf = QByteArray::fromHex("c9d9f39a628a4460bf740d08c18a4fea");
const QByteArray Argon2d = QByteArray::fromHex("ef636ddf8c29444b91f7a9a403e30a0c");
const QByteArray Argon2id = QByteArray::fromHex("9e298b1956db4773b23dfc3ec6f0a1e6");

Error damagedHeader(const QString &what)
{
    return Error{ErrorKind::NotADataFile, QStringLiteral("its header is damaged: %1.").arg(what)};
}

Error tooCostly(const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("its key derivation asks for %1, past what Vaultrine allows, "
                                "and was not run. If the database is yours, lower it in KeePass "
                                "(Database Settings, Security), save and import again.")
                         .arg(what)};
}

uint64_t readNumber(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    return data.size() == 8 ? qFromLittleEndian<uint64_t>(p) : qFromLittleEndian<uint32_t>(p);
}

Result<KdfParams> kdfFromDictionary(const QByteArray &bytes)
{
    const auto dictionary = VariantDictionary::Read(bytes);
    if (!dictionary)
        return dictionary.error();
    const VariantDictionary &d = dictionary.value();
    const auto uuid = d.Bytes(QStringLiteral("$UUID"));
    const auto seed = d.Bytes(QStringLiteral("S"));
    if (!uuid || !seed)
        return damagedHeader(QStringLiteral("the key derivation has no kind or no salt"));
    KdfParams kdf;
    kdf.seed = *seed;
    if (*uuid == AesKdf) {
        const auto rounds = d.Unsigned(QStringLiteral("R"));
        if (!rounds || kdf.seed.size() != 32)
            return damagedHeader(QStringLiteral("AES-KDF needs a 32-byte seed and a number of rounds"));
        kdf.rounds = *rounds;
        return kdf;
    }
    if (*uuid != Argon2d && *uuid != Argon2id)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("its key derivation is of a kind Vaultrine does not know "
                                    "(%1); it reads AES-KDF, Argon2d and Argon2id.")
                             .arg(QString::fromLatin1(uuid->toHex()))};
    kdf.kind = *uuid == Argon2d ? KdfKind::Argon2d : KdfKind::Argon2id;
    const auto memory = d.Unsigned(QStringLiteral("M"));
    const auto iterations = d.Unsigned(QStringLiteral("I"));
    const auto parallelism = d.Unsigned(QStringLiteral("P"));
    const auto version = d.Unsigned(QStringLiteral("V"));
    if (!memory || !iterations || !parallelism || !version)
        return damagedHeader(QStringLiteral("Argon2 needs its memory, iterations, parallelism and "
                                      "version"));
    if (*version != 0x13)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("it uses Argon2 version %1; Vaultrine reads version 1.3 "
                                    "(0x13), which KeePass writes.")
                             .arg(*version, 0, 16)};
    for (const char *unused : {"K", "A"})
        if (!d.Bytes(QString::fromLatin1(unused)).value_or(QByteArray()).isEmpty())
            return Error{ErrorKind::NotADataFile,
                         QStringLiteral("its Argon2 parameters carry a secret key or associated "
                                        "data, which Vaultrine does not read.")};
    kdf.memory = *memory;
    kdf.iterations = *iterations;
    kdf.parallelism = uint32_t(qMin<uint64_t>(*parallelism, UINT32_MAX));
    return kdf;
}

// Costs are checked before any key is derived: a file cannot make Vaultrine
// allocate gigabytes or spin for hours.
std::optional<Error> refusedCost(const KdfParams &kdf)
{
    if (kdf.kind == KdfKind::AesKdf) {
        if (kdf.rounds > MaxAesKdfRounds)
            return tooCostly(QStringLiteral("%1 AES-KDF rounds (at most %2)")
                                     .arg(kdf.rounds)
                                     .arg(MaxAesKdfRounds));
        return std::nullopt;
    }
    if (kdf.memory > MaxArgon2Memory)
        return tooCostly(QStringLiteral("%1 MiB of Argon2 memory (at most %2 MiB)")
                                 .arg(kdf.memory >> 20)
                                 .arg(MaxArgon2Memory >> 20));
    if (kdf.iterations > MaxArgon2Iterations)
        return tooCostly(QStringLiteral("%1 Argon2 iterations (at most %2)")
                                 .arg(kdf.iterations)
                                 .arg(MaxArgon2Iterations));
    if (kdf.parallelism > MaxArgon2Parallelism)
        return tooCostly(QStringLiteral("Argon2 parallelism %1 (at most %2)")
                                 .arg(kdf.parallelism)
                                 .arg(MaxArgon2Parallelism));
    if (kdf.iterations < 1 || kdf.parallelism < 1 || kdf.memory < 8 * 1024 * uint64_t(kdf.parallelism)
        || kdf.seed.size() < 8)
        return damagedHeader(QStringLiteral("its Argon2 parameters are below Argon2's minimum"));
    return std::nullopt;
}

} // namespace

bool IsDatabase(const QByteArray &file)
{
    if (file.size() < 8)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(file.constData());
    return qFromLittleEndian<uint32_t>(p) == Signature1;
}

Result<Header> ReadHeader(const QByteArray &file)
{
    const auto *p = reinterpret_cast<const uchar *>(file.constData());
    const qsizetype size = file.size();
    if (size < 12 || qFromLittleEndian<uint32_t>(p) != Signature1)
        return damagedHeader(QStringLiteral("it is too short to hold one"));
    const uint32_t signature2 = qFromLittleEndian<uint32_t>(p + 4);
    if (signature2 == KeePass1Signature2)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("it is a KeePass 1 database (.kdb). Open it in KeePass 2 or "
                                    "KeePassXC, save it as a .kdbx file, and import that.")};
    if (signature2 != Signature2)
        return damagedHeader(QStringLiteral("its second signature is not KeePass 2's"));
    Header header;
    const uint32_t version = qFromLittleEndian<uint32_t>(p + 8);
    header.major = int(version >> 16);
    if (header.major != 3 && header.major != 4)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("it is KDBX version %1.%2; Vaultrine reads versions 3.1 and 4.")
                             .arg(version >> 16)
                             .arg(version & 0xFFFF)};
    const qsizetype lengthSize = header.major == 3 ? 2 : 4;
    std::optional<QByteArray> cipher, compression, kdfDictionary, rounds, innerStream;
    qsizetype at = 12;
    while (true) {
        if (size - at < 1 + lengthSize)
            return damagedHeader(
                QStringLiteral("it is cut short at byte %1, before its end field").arg(at));
        const qsizetype fieldAt = at;
        const uint8_t id = p[at];
        const qsizetype length = lengthSize == 2 ? qsizetype(qFromLittleEndian<uint16_t>(p + at + 1))
                                                 : qsizetype(qFromLittleEndian<uint32_t>(p + at + 1));
        at += 1 + lengthSize;
        if (length > size - at)
            return damagedHeader(QStringLiteral("field %1 at byte %2 runs past the end of the file")
                                   .arg(id)
                                   .arg(fieldAt));
        const QByteArray data = file.mid(at, length);
        at += length;
        const auto needLength = [&](std::initializer_list<qsizetype> allowed) -> std::optional<Error> {
            for (const qsizetype a : allowed)
                if (length == a)
                    return std::nullopt;
            return damagedHeader(QStringLiteral("field %1 at byte %2 has %3 bytes")
                                   .arg(id)
                                   .arg(fieldAt)
                                   .arg(length));
        };
        std::optional<Error> wrongLength;
        switch (id) {
        case EndOfHeader:
            break;
        case CipherId:
            wrongLength = needLength({16});
            cipher = data;
            break;
        case Compression:
            wrongLength = needLength({4});
            compression = data;
            break;
        case MasterSeed:
            wrongLength = needLength({32});
            header.masterSeed = data;
            break;
        case TransformSeed:
            wrongLength = needLength({32});
            header.kdf.seed = data;
            break;
        case TransformRounds:
            wrongLength = needLength({8});
            rounds = data;
            break;
        case EncryptionIv:
            wrongLength = needLength({12, 16});
            header.iv = data;
            break;
        case ProtectedStreamKey:
            wrongLength = needLength({32});
            header.protectedStreamKey = data;
            break;
        case StreamStartBytes:
            wrongLength = needLength({32});
            header.streamStartBytes = data;
            break;
        case InnerRandomStreamId:
            wrongLength = needLength({4});
            innerStream = data;
            break;
        case KdfParameters:
            kdfDictionary = data;
            break;
        default:
            // Comments, public custom data and fields of later versions
            // change nothing that is read here.
            break;
        }
        if (wrongLength)
            return *wrongLength;
        if (id == EndOfHeader)
            break;
    }
    header.bytes = file.left(at);

    if (!cipher || !compression || header.masterSeed.isEmpty() || header.iv.isEmpty())
        return damagedHeader(QStringLiteral("it lacks its cipher, compression, master seed or "
                                      "initialisation vector"));
    if (*cipher == AesCipher)
        header.cipher = Cipher::Aes256;
    else if (*cipher == ChaChaCipher)
        header.cipher = Cipher::ChaCha20;
    else if (*cipher == TwofishCipher)
        header.cipher = Cipher::Twofish;
    else
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("it is encrypted with a cipher Vaultrine does not know (%1); "
                                    "it reads AES-256, ChaCha20 and Twofish.")
                             .arg(QString::fromLatin1(cipher->toHex()))};
    if (header.iv.size() != (header.cipher == Cipher::ChaCha20 ? 12 : 16))
        return damagedHeader(QStringLiteral("its initialisation vector has %1 bytes, wrong for its "
                                      "cipher")
                               .arg(header.iv.size()));
    const uint64_t compressionFlag = readNumber(*compression);
    if (compressionFlag > 1)
        return damagedHeader(QStringLiteral("its compression %1 is not one KeePass writes")
                               .arg(compressionFlag));
    header.gzip = compressionFlag == 1;

    if (header.major == 4) {
        if (!kdfDictionary)
            return damagedHeader(QStringLiteral("it has no key-derivation parameters"));
        auto kdf = kdfFromDictionary(*kdfDictionary);
        if (!kdf)
            return kdf.error();
        header.kdf = std::move(kdf.value());
    } else {
        if (!rounds || header.kdf.seed.isEmpty() || header.protectedStreamKey.isEmpty()
            || header.streamStartBytes.isEmpty() || !innerStream)
            return damagedHeader(QStringLiteral("it lacks a field KDBX 3.1 needs"));
        header.kdf.kind = KdfKind::AesKdf;
        header.kdf.rounds = readNumber(*rounds);
        const uint64_t stream = readNumber(*innerStream);
        if (stream != uint64_t(InnerStream::Salsa20) && stream != uint64_t(InnerStream::ChaCha20))
            return Error{ErrorKind::NotADataFile,
                         QStringLiteral("its protected values are hidden with stream %1; "
                                        "Vaultrine reads Salsa20 and ChaCha20.")
                                 .arg(stream)};
        header.innerStream = InnerStream(stream);
    }
    if (const auto refused = refusedCost(header.kdf))
        return *refused;
    return header;
}

} // namespace Kdbx
