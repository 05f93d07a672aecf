#pragma once

#include "startup/SharedState.h"

#include <QObject>
#include <QStringList>

#include <memory>

class Login;
class Main;
class PlatformServices;
struct LoadedStore;

// Runs the program: start-up in its plain or encrypted mode, and the two
// actions of the master-password dialog, the unlock and the encrypt action.
class Startup : public QObject {
    Q_OBJECT
public:
    explicit Startup(PlatformServices &platform);
    ~Startup() override;

    // Runs once. Afterwards either the main window or the dialog is up, or
    // the program has been ended through the platform.
    void Run();

    SharedState &State() { return m_state; }
    Main &MainWindow() { return *m_main; }
    Login &Dialog() { return *m_login; }

private:
    void runPlain();
    void runEncrypted();
    void unlock(const QString &password);
    void lock();
    void unlockAfterLock(const QString &password);
    void encrypt(const QString &password);
    void onStarted(int startMode, const QString &password);
    void onDismissed(int startMode);
    void showLoaded(const LoadedStore &loaded, const QString &fileName);
    void fail(const QString &message);
    void offerToDeletePlainFile();

    PlatformServices &m_platform;
    SharedState m_state;
    std::unique_ptr<Main> m_main;
    std::unique_ptr<Login> m_login;
    // The encrypted data file as read at start-up, kept for the unlock action.
    QStringList m_encryptedLines;
    // Lines of the plain data file that were not loaded: deleting that file
    // would lose them.
    qsizetype m_plainLinesSkipped = 0;
};
