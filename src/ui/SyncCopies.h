#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class FileFollow;
class PlatformServices;
class QToolButton;
class QWidget;
class SharedState;
class StatusLines;
class WriteQuestions;

// The copies that sync tools leave beside Data.txt when two machines changed
// it while apart: named in the notice line, and folded in by its Merge
// action two ways (Merge::TwoWay), which never deletes an entry.
class SyncCopies : public QObject {
    Q_OBJECT
public:
    // The Merge action goes in the status lines' strip.
    SyncCopies(QWidget *window, SharedState &state, PlatformServices &platform,
               WriteQuestions &writes, StatusLines &lines, const FileFollow &follow);

    // Lists the copies beside Data.txt's final target in the notice line, with
    // the Merge action; clears the notice when there are none. Only for an
    // unlocked encrypted store. A changed Data.txt that was not read again is
    // told in the line first.
    void Look();
    QWidget *MergeButton() const;

signals:
    // The collection took a copy's entries: the window shows it anew.
    void entriesReplaced();

private:
    void mergeAll();
    // Folds one copy into Data.txt and adds what happened to summary; false
    // when the user cancelled or the store could not be written.
    bool merge(const QString &copy, QStringList &summary);

    QWidget *m_window;
    SharedState &m_state;
    PlatformServices &m_platform;
    WriteQuestions &m_writes;
    StatusLines &m_lines;
    const FileFollow &m_follow;
    QToolButton *m_mergeButton;
    QStringList m_copies;
    bool m_fileNoticeShown = false;
};
