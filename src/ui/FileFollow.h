#pragma once

#include <QObject>
#include <QString>

#include <functional>

class FileWatch;
class SharedState;

// Data.txt followed while the window is unlocked. When another program
// changes it and the edit panel holds no change, it is read again, and the
// window shows it. A file that does not read whole as this store under the
// key in use is not adopted: the window keeps its entries, the notice line
// says what was found, and the check before the next write asks what to do.
// An unsaved edit leaves the change to Save's merge question.
class FileFollow : public QObject {
    Q_OBJECT
public:
    // What holds a look back: a write asking its own questions about a
    // changed file (looked at again later), an unsaved edit (not read then).
    struct Holds {
        std::function<bool()> writing;
        std::function<bool()> editing;
    };

    FileFollow(QObject *parent, SharedState &state, Holds holds);

    // While paused, as while the window is locked, nothing is followed.
    void Pause();
    void Resume() { m_paused = false; }
    // Watches Data.txt as it is named now.
    void Watch();
    // Looks at Data.txt now.
    void Follow();
    // After the window wrote Data.txt: the file is its own, and a store just
    // encrypted is followed from here on.
    void OnWritten();
    // What the notice line says about a changed Data.txt that was not
    // adopted; empty when there is nothing to say.
    const QString &Notice() const { return m_notice; }

signals:
    // Data.txt was read again into the collection: the window shows it anew.
    void adopted();
    // Data.txt was looked at; what lies beside it may have changed too.
    void lookedAt();

private:
    bool follows() const;
    void readChangedFile();
    // Adopts the changed file when it reads whole; otherwise what was found.
    QString adoptChangedFile();

    SharedState &m_state;
    Holds m_holds;
    FileWatch *m_watch;
    bool m_paused = false;
    QString m_notice;
};
