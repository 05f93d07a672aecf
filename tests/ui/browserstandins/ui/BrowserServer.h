#pragma once

#include "Result.h"

#include <QByteArray>
#include <QObject>

#include <functional>

// Stand-in: no socket. One server of the process serves, the others wait
// and the first of them takes over when it ends; an unset or missing
// XDG_RUNTIME_DIR is refused.
class BrowserServer : public QObject {
    Q_OBJECT
public:
    explicit BrowserServer(std::function<QByteArray(const QByteArray &)> handler, QObject *parent = nullptr);
    ~BrowserServer() override;
    Status Start();
    bool Serving() const;
    void Broadcast(const QByteArray &) {}
signals:
    void servingChanged(bool serving);
};
