#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QFileSystemWatcher;

// Tells when files or folders change on disk, for a window that shows what
// a file holds: a file written in place, and a file created, removed or
// renamed in a watched folder (a sync tool writes a temporary file and renames
// it over the old one). A burst of changes is told once, when it has been
// quiet for QuietMs, and never later than MaxDelayMs after its first change.
class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(QObject *parent = nullptr);

    // Watches paths (files and folders) from now on, in place of any watched
    // before. A path that does not exist yet is watched once it appears in a
    // watched folder.
    void Watch(const QStringList &paths);
    void Stop();
    bool IsWatching() const { return !m_paths.isEmpty(); }
    // Tells changed() once more after MaxDelayMs, for an owner that could not
    // act on the last change yet.
    void Retry();

    static constexpr int QuietMs = 150;
    static constexpr int MaxDelayMs = 600;

signals:
    void changed();

private:
    void rearm();
    void onEvent();

    QFileSystemWatcher *m_watcher = nullptr;
    QStringList m_paths;
    QTimer m_settle;
    QElapsedTimer m_burst;
};
