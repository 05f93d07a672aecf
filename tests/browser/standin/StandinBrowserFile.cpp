// Stand-in for the matching part, for building the protocol before it lands.
#include "browser/BrowserFile.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QString BrowserFile::PathFor(const QString &dataFile)
{
    return dataFile + QStringLiteral(".browser");
}

Result<BrowserFile> BrowserFile::Load(const QString &)
{
    BrowserFile file;
    file.m_identifier = QByteArray(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(file.m_identifier.data()), 8);
    return file;
}

Status BrowserFile::Save() const
{
    return {};
}

QString BrowserFile::DatabaseHash() const
{
    return QString::fromLatin1(
            QCryptographicHash::hash(m_identifier, QCryptographicHash::Sha256).toHex());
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
    QString name = suggested;
    for (int n = 2; FindAssociation(name); ++n)
        name = QStringLiteral("%1 %2").arg(suggested).arg(n);
    return name;
}

void BrowserFile::AddAssociation(Association a)
{
    m_associations.append(std::move(a));
}

BrowserFile::Answer BrowserFile::AnswerFor(QStringView association, QStringView site,
                                           const Origin &origin) const
{
    for (const Remembered &r : m_answers)
        if (r.association == association && r.site.compare(site, Qt::CaseInsensitive) == 0
            && r.origin == origin.ToString())
            return r.allowed ? Answer::Allowed : Answer::Denied;
    return Answer::Unasked;
}

void BrowserFile::Remember(const QString &association, const QString &site, const Origin &origin,
                           bool allowed)
{
    m_answers.removeIf([&](const Remembered &r) {
        return r.association == association && r.site.compare(site, Qt::CaseInsensitive) == 0
                && r.origin == origin.ToString();
    });
    m_answers.append({association, site, origin.ToString(), allowed});
}
