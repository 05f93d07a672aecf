#include "browser/BrowserEntries.h"
#include "browser/BrowserFile.h"
#include "browser/Origin.h"
#include "ui/BrowserServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QList>
#include <QUrl>

QString Origin::ToString() const
{
    return scheme + QStringLiteral("://") + host;
}

std::optional<Origin> PageOrigin(const QString &url)
{
    const QUrl parsed(url);
    if ((parsed.scheme() != u"http" && parsed.scheme() != u"https") || parsed.host().isEmpty())
        return std::nullopt;
    return Origin{parsed.scheme(), parsed.host(), parsed.port(parsed.scheme() == u"https" ? 443 : 80)};
}

std::optional<Origin> EntryOrigin(QStringView address)
{
    const QString text = address.toString();
    return PageOrigin(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text);
}

void BrowserEntries::Follow(const PassCol &entries)
{
    m_origins.clear();
    for (qsizetype p = 1; p <= entries.Count(); ++p)
        m_origins.push_back(EntryOrigin(PassCol::Text(entries.At(p).URL)));
}

std::vector<qsizetype> BrowserEntries::Matching(const Origin &page) const
{
    std::vector<qsizetype> found;
    for (size_t i = 0; i < m_origins.size(); ++i)
        if (m_origins[i] == page)
            found.push_back(qsizetype(i) + 1);
    return found;
}

QString BrowserEntries::IdOf(qsizetype position) const
{
    return QString::number(position);
}

qsizetype BrowserEntries::PositionOfId(QStringView id) const
{
    return id.toLongLong();
}

QString BrowserFile::PathFor(const QString &dataFile)
{
    return QFileInfo(dataFile).absoluteDir().filePath(QStringLiteral("Data.browser"));
}

Result<BrowserFile> BrowserFile::Load(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return BrowserFile();
    if (!file.open(QIODevice::ReadOnly) || !QJsonDocument::fromJson(file.readAll()).isObject())
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 is damaged: move it away and connect the browser again.")
                             .arg(QDir::toNativeSeparators(path))};
    return BrowserFile();
}

namespace {
// The process's servers in the order they started; the first one serves.
QList<BrowserServer *> started;
}

BrowserServer::BrowserServer(std::function<QByteArray(const QByteArray &)>, QObject *parent)
    : QObject(parent)
{
}

BrowserServer::~BrowserServer()
{
    const bool served = Serving();
    started.removeOne(this);
    if (served && !started.isEmpty())
        emit started.front()->servingChanged(true);
}

Status BrowserServer::Start()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return Error{ErrorKind::Failed, QStringLiteral("XDG_RUNTIME_DIR names no folder.")};
    started.append(this);
    return {};
}

bool BrowserServer::Serving() const
{
    return !started.isEmpty() && started.front() == this;
}
