#pragma once

#include "browser/BrowserBackend.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BrowserEntries;
class BrowserFile;
class BrowserServer;
class BrowserService;
class SharedState;
class StatusLines;
class WindowQuestions;
class WriteQuestions;

// The window's side of filling logins in the browser: answers the protocol
// from the entries the window shows, asks the user through the window's
// questions (which a lock closes), writes a browser's login through the same
// writer as Save, and serves the browser's socket once the window is up.
class BrowserBridge : public QObject, public BrowserBackend {
    Q_OBJECT
public:
    // The parts of the window the bridge works with.
    struct Window {
        SharedState &state;
        WindowQuestions &questions;
        // Whether the edit panel holds changes not yet saved.
        std::function<bool()> editing;
        WriteQuestions &writes;
        StatusLines &lines;
        // Asks the window to lock, as Ctrl+L does.
        std::function<void()> requestLock;
        // After a login was written: the list and the panels show the entries anew.
        std::function<void()> showEntries;
    };

    BrowserBridge(QObject *parent, Window window);
    ~BrowserBridge() override;

    // Serves the browser, or waits while another window serves it; the
    // notice line says which. Nothing happens after the first call.
    void Start();
    // Whether this window serves the browser now.
    bool Serving() const;

    // The window tells: its entries changed (loaded, saved, read again,
    // merged), it locked, it was unlocked.
    void EntriesChanged();
    void WindowLocked();
    void WindowUnlocked();

    bool IsUnlocked() const override { return !m_locked; }
    const PassCol &Entries() const override;
    const BrowserEntries &Index() const override;
    BrowserFile *File() override;
    Answer AskToConnect(QString &name) override;
    Answer AskToFill(const QString &name, const QString &site, const QString &origin) override;
    Status SaveLogin(const LoginChange &change, Answer &answer) override;
    QString GeneratePassword() override;
    void Lock() override;

private:
    // A question's answer: Forced when the window locked while it was open.
    Answer answerOf(bool allowed) const;
    // The entries after change, or why it cannot be made.
    Result<PassCol> changedEntries(const LoginChange &change, const QString &key) const;
    void onServingChanged(bool serving);
    void setNotice(const QString &text);
    void clearNotice(const QString &text);

    Window m_window;
    bool m_locked = false;
    bool m_started = false;
    std::unique_ptr<BrowserEntries> m_index;
    // The index is brought up to date when it is next asked for.
    mutable bool m_indexStale = true;
    std::optional<QString> m_fileError;
    std::unique_ptr<BrowserFile> m_file;
    std::unique_ptr<BrowserService> m_service;
    BrowserServer *m_server = nullptr;
};
