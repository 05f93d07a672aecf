#include "browser/BrowserFile.h"

#include "browser/BrowserCrypto.h"
#include "crypto/Sodium.h"
#include "entries/PassCol.h"
#include "platform/DurableFile.h"
#include "platform/FileLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sodium.h>

namespace {

constexpr int Version = 1;
constexpr qsizetype IdentifierBytes = 32;
// Far beyond any real file; a larger one is not read into memory.
constexpr qint64 MostBytes = 16 * 1024 * 1024;
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

Error damaged(const QString &path, const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("%1 cannot be read: %2. Vaultrine leaves it as it is; move it "
                                "aside and connect the browser again.")
                         .arg(QDir::toNativeSeparators(path), what)};
}

std::optional<QByteArray> base64(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return BrowserCrypto::FromBase64(value.toString().toLatin1());
}

} // namespace

QString BrowserFile::PathFor(const QString &dataFile)
{
    // A broken link still names where its target would be: the last name of the chain.
    const auto target = FileLinks::FinalTarget(dataFile);
    const QString real = target ? target.value() : FileLinks::Chain(dataFile).constLast();
    return QFileInfo(real).absoluteDir().filePath(QStringLiteral("Data.browser"));
}

Result<BrowserFile> BrowserFile::Load(const QString &path)
{
    BrowserFile file;
    file.m_path = path;
    QFile disk(path);
    if (!disk.exists()) {
        if (const Status ready = Sodium::Ready(); !ready)
            return ready.error();
        file.m_identifier.resize(IdentifierBytes);
        randombytes_buf(file.m_identifier.data(), size_t(IdentifierBytes));
        return file;
    }
    if (!disk.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: %2. Check its permissions, or move it "
                                    "aside and connect the browser again.")
                             .arg(QDir::toNativeSeparators(path), disk.errorString())};
    if (disk.size() > MostBytes)
        return damaged(path, QStringLiteral("it is far larger than a browser file ever is"));
    if (const Status read = file.read(disk.readAll()); !read)
        return damaged(path, read.error().reason);
    return file;
}

// Reads the JSON into this file; the reason names what is wrong.
Status BrowserFile::read(const QByteArray &bytes)
{
    const auto wrong = [](const QString &what) { return Error{ErrorKind::NotADataFile, what}; };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return wrong(QStringLiteral("it is not JSON (%1 at byte %2)")
                             .arg(parseError.errorString())
                             .arg(parseError.offset));
    if (!document.isObject())
        return wrong(QStringLiteral("it holds no JSON object"));
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() != Version)
        return wrong(
                QStringLiteral("it is not a version %1 browser file of Vaultrine").arg(Version));
    const auto identifier = base64(root.value(QLatin1String("identifier")));
    if (!identifier || identifier->size() != IdentifierBytes)
        return wrong(QStringLiteral("its \"identifier\" is not %1 bytes in base64")
                             .arg(IdentifierBytes));
    m_identifier = *identifier;

    const QJsonValue associations = root.value(QLatin1String("associations"));
    const QJsonValue answers = root.value(QLatin1String("answers"));
    if (!associations.isArray() || !answers.isArray())
        return wrong(QStringLiteral("its \"associations\" or \"answers\" is not a list"));
    int number = 0;
    for (const QJsonValue &value : associations.toArray()) {
        ++number;
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QLatin1String("name"));
        const auto idKey = base64(object.value(QLatin1String("idKey")));
        const QDateTime made = QDateTime::fromString(
                object.value(QLatin1String("made")).toString(), Qt::ISODate);
        if (!value.isObject() || !name.isString() || name.toString().isEmpty() || !idKey
            || idKey->isEmpty() || !made.isValid())
            return wrong(QStringLiteral("association %1 lacks a name, a key in base64 or the "
                                        "time it was made")
                                 .arg(number));
        AddAssociation({name.toString(), *idKey, made});
    }
    number = 0;
    for (const QJsonValue &value : answers.toArray()) {
        ++number;
        const QJsonObject object = value.toObject();
        const QJsonValue association = object.value(QLatin1String("association"));
        const QJsonValue site = object.value(QLatin1String("site"));
        const QJsonValue origin = object.value(QLatin1String("origin"));
        const QJsonValue allowed = object.value(QLatin1String("allowed"));
        if (!value.isObject() || !association.isString() || !site.isString()
            || !origin.isString() || !allowed.isBool())
            return wrong(QStringLiteral("answer %1 lacks an association, a site, an origin or "
                                        "whether it was allowed")
                                 .arg(number));
        const auto page = PageOrigin(origin.toString());
        if (!page || page->ToString() != origin.toString())
            return wrong(QStringLiteral("answer %1's origin is not one").arg(number));
        Remember(association.toString(), site.toString(), *page, allowed.toBool());
    }
    return {};
}

QByteArray BrowserFile::json() const
{
    QJsonArray associations;
    for (const Association &a : m_associations)
        associations.append(QJsonObject{
                {QStringLiteral("name"), a.name},
                {QStringLiteral("idKey"), QString::fromLatin1(a.idKey.toBase64())},
                {QStringLiteral("made"), a.made.toUTC().toString(Qt::ISODate)}});
    QJsonArray answers;
    for (const Remembered &r : m_answers)
        answers.append(QJsonObject{{QStringLiteral("association"), r.association},
                                   {QStringLiteral("site"), r.site},
                                   {QStringLiteral("origin"), r.origin},
                                   {QStringLiteral("allowed"), r.allowed}});
    const QJsonObject root{{QStringLiteral("version"), Version},
                           {QStringLiteral("identifier"),
                            QString::fromLatin1(m_identifier.toBase64())},
                           {QStringLiteral("associations"), associations},
                           {QStringLiteral("answers"), answers}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Status BrowserFile::Save() const
{
    const auto failed = [this](const QString &reason) {
        return Error{ErrorKind::WriteFailed,
                     QStringLiteral("%1 could not be written (%2); it is as it was before.")
                             .arg(QDir::toNativeSeparators(m_path), reason)};
    };
    QSaveFile file(m_path);
    // The new file is the owner's alone before a byte of it is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly))
        return failed(file.errorString());
    const QByteArray bytes = json();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return failed(file.errorString());
    // The rename is durable once the folder is; a folder that cannot be synced
    // still holds the new file.
    (void)DurableFile::SyncFolder(QFileInfo(m_path).absolutePath());
    return {};
}

QString BrowserFile::DatabaseHash() const
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(m_identifier.constData()),
                       quint64(m_identifier.size()));
    return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

const BrowserFile::Association *BrowserFile::FindAssociation(QStringView name) const
{
    for (const Association &a : m_associations)
        if (a.name == name)
            return &a;
    return nullptr;
}

QString BrowserFile::FreeName(const QString &suggested) const
{
    if (!FindAssociation(suggested))
        return suggested;
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1 %2").arg(suggested).arg(n);
        if (!FindAssociation(name))
            return name;
    }
}

void BrowserFile::AddAssociation(Association a)
{
    for (Association &held : m_associations)
        if (held.name == a.name) {
            held = std::move(a);
            return;
        }
    m_associations.push_back(std::move(a));
}

QString BrowserFile::answerKey(QStringView association, QStringView site, const QString &origin)
{
    // The name's length first: no name, whatever it holds, runs into the origin.
    return QString::number(association.size()) + QLatin1Char(':') + association.toString() + origin
           + QLatin1Char('\n') + PassCol::FoldKey(site.toString());
}

BrowserFile::Answer BrowserFile::AnswerFor(QStringView association, QStringView site,
                                           const Origin &origin) const
{
    const auto found = m_answerIndex.constFind(answerKey(association, site, origin.ToString()));
    if (found == m_answerIndex.constEnd())
        return Answer::Unasked;
    return m_answers[*found].allowed ? Answer::Allowed : Answer::Denied;
}

void BrowserFile::Remember(const QString &association, const QString &site,
                           const Origin &origin, bool allowed)
{
    const QString text = origin.ToString();
    const QString key = answerKey(association, site, text);
    if (const auto found = m_answerIndex.constFind(key); found != m_answerIndex.constEnd()) {
        m_answers[*found] = {association, site, text, allowed};
        return;
    }
    m_answerIndex.insert(key, m_answers.size());
    m_answers.push_back({association, site, text, allowed});
}
