#pragma once

#include <QByteArray>

class BrowserBackend;

// Stand-in: answers nothing; the two signals as the protocol names them.
class BrowserService {
public:
    explicit BrowserService(BrowserBackend &) {}
    QByteArray Handle(const QByteArray &) { return {}; }
    QByteArray LockedSignal() const { return R"({"action":"database-locked"})"; }
    QByteArray UnlockedSignal() const { return R"({"action":"database-unlocked"})"; }
};
