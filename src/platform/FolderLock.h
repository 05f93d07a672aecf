#pragma once

#include <QString>

#include <functional>

// An exclusive advisory lock (flock) on a folder, held by every Vaultrine
// writer from the check of the data file to its rename, so that two writers
// take turns instead of overwriting each other. Released when destroyed.
class FolderLock {
public:
    enum class State {
        // This process holds the lock.
        Held,
        // The file system refuses locks: writers can rely only on the check.
        Unsupported,
        // Another process held it for the whole wait.
        Busy,
        // The folder could not be opened or locked for another reason.
        Failed,
    };

    // Waits up to timeoutMs for the lock on folder. waiting runs once, when
    // the first attempt finds the lock taken, so a window can show that it waits.
    static FolderLock Acquire(const QString &folder, int timeoutMs,
                              const std::function<void()> &waiting = {});

    FolderLock() = default;
    FolderLock(FolderLock &&other) noexcept;
    FolderLock &operator=(FolderLock &&other) noexcept;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();

    State Outcome() const { return m_state; }
    // The system's reason when the outcome is Failed.
    const QString &Reason() const { return m_reason; }

private:
    void release();

    int m_handle = -1;
    State m_state = State::Failed;
    QString m_reason;
};
