#pragma once

#include <QString>

// An exclusive advisory lock (flock) on a file, taken without waiting and
// held until released or destroyed, so that of several processes one alone
// does something (one window serves the browser).
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    // Creates the file (mode 0600) when missing; false when another process
    // holds the lock or the file cannot be opened.
    bool TryTake(const QString &path);
    bool Held() const { return m_handle >= 0; }
    void Release();

private:
    int m_handle = -1;
};
