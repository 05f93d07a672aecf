#include "platform/FileWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

FileWatch::FileWatch(QObject *parent) : QObject(parent), m_watcher(new QFileSystemWatcher(this))
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &FileWatch::changed);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::onEvent);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::onEvent);
}

void FileWatch::Watch(const QStringList &paths)
{
    m_paths = paths;
    m_paths.removeDuplicates();
    rearm();
}

void FileWatch::Stop()
{
    m_paths.clear();
    m_settle.stop();
    rearm();
}

void FileWatch::Retry()
{
    if (!m_paths.isEmpty())
        m_settle.start(MaxDelayMs);
}

// A file replaced by a rename is a new file: the watch on the old one ends
// with it, so every path is watched afresh after each change.
void FileWatch::rearm()
{
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    QStringList present;
    for (const QString &path : std::as_const(m_paths))
        if (QFileInfo::exists(path))
            present << path;
    if (!present.isEmpty())
        m_watcher->addPaths(present);
}

void FileWatch::onEvent()
{
    if (m_paths.isEmpty())
        return;
    rearm();
    if (!m_settle.isActive())
        m_burst.start();
    // Each change restarts the quiet time, until the burst has gone on too long.
    const qint64 left = MaxDelayMs - m_burst.elapsed();
    if (left > 0)
        m_settle.start(int(qMin<qint64>(QuietMs, left)));
}
