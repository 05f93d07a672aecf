#pragma once

#include "Result.h"
#include "crypto/SealedKey.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

// Derives a sealed store's key on a worker thread, so that the windows stay
// painted for the second it takes, and hands the result to the owner's thread.
// One derivation at a time; destroying a running one waits for it to end.
class KeyDerivation {
public:
    using Done = std::function<void(Result<SealedKey>)>;

    KeyDerivation();
    ~KeyDerivation();
    KeyDerivation(const KeyDerivation &) = delete;
    KeyDerivation &operator=(const KeyDerivation &) = delete;

    // done runs on context's thread, unless context is gone by then.
    void Start(QObject *context, const QString &password, const KdfParams &params, Done done);

private:
    std::unique_ptr<QThread> m_thread;
    // Written by the worker, read only after it has ended.
    std::optional<Result<SealedKey>> m_result;
};
