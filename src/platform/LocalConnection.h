#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSocketNotifier>

// One connection accepted on a local socket, driven by the event loop: bytes
// are told as they arrive, and a write never waits, what the socket does not
// take at once being kept and sent as the peer reads.
class LocalConnection : public QObject {
    Q_OBJECT
public:
    // Takes the connected, non-blocking descriptor fd.
    explicit LocalConnection(int fd, QObject *parent = nullptr);
    ~LocalConnection() override;

    // -1 once closed.
    int Descriptor() const { return m_fd; }
    // Queues bytes after those not sent yet; nothing once closed.
    void Write(QByteArrayView bytes);
    qsizetype BytesToWrite() const { return m_pending.size() - m_sent; }
    // Closes at once, dropping what was not sent, without telling disconnected.
    void Close();

signals:
    void received(const QByteArray &bytes);
    // The peer closed its end, or the connection failed; told once.
    void disconnected();

private:
    void readSome();
    void flush();
    void lose();

    int m_fd;
    QSocketNotifier m_reader{QSocketNotifier::Read};
    QSocketNotifier m_writer{QSocketNotifier::Write};
    QByteArray m_pending;
    qsizetype m_sent = 0;
};
