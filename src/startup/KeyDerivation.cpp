#include "startup/KeyDerivation.h"

#include <QThread>

KeyDerivation::KeyDerivation() = default;

KeyDerivation::~KeyDerivation()
{
    if (m_thread)
        m_thread->wait();
}

void KeyDerivation::Start(QObject *context, const QString &password, const KdfParams &params,
                          Done done)
{
    m_thread.reset(QThread::create(
            [this, password, params] { m_result.emplace(SealedKey::Derive(password, params)); }));
    QObject::connect(m_thread.get(), &QThread::finished, context, [this, done = std::move(done)] {
        // Deleting the thread drops this connection, so take what is needed
        // first. finished is sent just before the thread ends: wait for the end.
        const Done report = done;
        m_thread->wait();
        m_thread.reset();
        Result<SealedKey> result = std::move(*m_result);
        m_result.reset();
        report(std::move(result));
    });
    m_thread->start();
}
