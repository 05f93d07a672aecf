#pragma once

#include "Result.h"
#include "browserhost/Frames.h"
#include "platform/FolderLock.h"
#include "platform/LocalListener.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>

class LocalConnection;

// The window's end of the browser's connection: a local socket in the user's
// runtime folder that the browser host connects to. Only programs of the same
// user are answered. Of several windows one serves, the one holding the lock
// on the socket's folder; the others try again every 2 seconds and take over when
// it ends.
class BrowserServer : public QObject {
    Q_OBJECT
public:
    // handler answers one request; requests are handled one at a time, in
    // order, even when the handler's nested event loop lets more arrive. An
    // empty answer sends nothing.
    explicit BrowserServer(std::function<QByteArray(const QByteArray &)> handler,
                           QObject *parent = nullptr);
    ~BrowserServer() override;

    // Starts serving, or waiting to serve when another window serves. An
    // error with a message when the runtime folder is unusable.
    Status Start();
    bool Serving() const { return m_serving; }
    // Sends message to every connected host.
    void Broadcast(const QByteArray &message);

signals:
    void servingChanged(bool serving);

private:
    void tryToServe();
    void accept(LocalConnection *connection);
    void read(LocalConnection *connection, const QByteArray &bytes);
    void handleQueued();

    struct Request {
        QPointer<LocalConnection> from;
        QByteArray body;
    };

    std::function<QByteArray(const QByteArray &)> m_handler;
    FolderLock m_lock;
    LocalListener m_listener;
    QTimer m_retry;
    bool m_serving = false;
    bool m_told = false;
    std::map<LocalConnection *, FrameReader> m_connections;
    std::deque<Request> m_queue;
    bool m_handling = false;
};
