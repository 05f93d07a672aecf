#pragma once

#include "Result.h"
#include "platform/LocalConnection.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

// A local (AF_UNIX) stream socket in the file system, its file open to its
// owner alone, accepting connections from the event loop.
class LocalListener : public QObject {
    Q_OBJECT
public:
    explicit LocalListener(QObject *parent = nullptr);
    // Closes.
    ~LocalListener() override;

    // Listens at path. A file already there is replaced only when nobody
    // listens on it; refused with the system's reason otherwise.
    Status Listen(const QString &path);
    bool IsListening() const { return m_fd >= 0; }
    // Stops listening and removes the socket's file, unless another has
    // taken its place. Connections accepted before stay open.
    void Close();

signals:
    // A new connection, a child of the listener until its receiver takes it.
    void connected(LocalConnection *connection);

private:
    void acceptPending();

    int m_fd = -1;
    QSocketNotifier m_notifier{QSocketNotifier::Read};
    // Accepting resumes after a pause when the system refuses to (out of
    // descriptors, say): the waiting connection would wake the loop at once.
    QTimer m_resume;
    QByteArray m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
