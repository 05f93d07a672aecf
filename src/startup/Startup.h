#pragma once

#include "startup/KeyDerivation.h"
#include "startup/SharedState.h"
#include "store/LoadedStore.h"
#include "store/SealedFile.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Login;
class Main;
class PlatformServices;

// Runs the program: start-up in its plain or encrypted mode, and the two
// actions of the master-password dialog, the unlock and the encrypt action.
class Startup : public QObject {
    Q_OBJECT
public:
    // The data files live in the program's folder, or in dataFolder.
    explicit Startup(PlatformServices &platform);
    Startup(PlatformServices &platform, const QString &dataFolder);
    ~Startup() override;

    // Runs once. Afterwards either the main window or the dialog is up, or
    // the program has been ended through the platform.
    void Run();

    SharedState &State() { return m_state; }
    // Built at its first use: a start that asks for the password first shows
    // the dialog without waiting for the main window. The window comes whole
    // here, its edit panel too, which the start itself leaves for Add or Edit.
    Main &MainWindow();
    // Built at its first use too: a start on the plain file shows the main
    // window without building the dialog it may never need.
    Login &Dialog();

private:
    // The window as the start needs it: without the edit panel.
    Main &mainWindow();
    void buildMainWindow();
    void buildDialog();
    void runPlain();
    void runEncrypted();
    void unlock(const QString &password);
    void unlockSealed(const QString &password);
    void showUnlocked(LoadedStore loaded, const StoreKey &key);
    void createStore(LoadedStore loaded, const StoreKey &key);
    void lock();
    void unlockAfterLock(const QString &password);
    void finishUnlockAfterLock(bool verified);
    void encrypt(const QString &password);
    void writeEncrypted(const StoreKey &key, SharedState::Overwrite overwrite);
    // Derives a sealed key with the dialog busy, then hands it to done.
    void derive(const QString &password, const KdfParams &params,
                std::function<void(const StoreKey &)> done);
    void onStarted(int startMode, const QString &password);
    void onDismissed(int startMode);
    void showLoaded(const LoadedStore &loaded, SkippedFrom from);
    void fail(const QString &message);
    void offerToDeletePlainFile();
    // The status line confirms the new master password and the format in use.
    void confirmEncrypted(bool fromPlain);

    PlatformServices &m_platform;
    SharedState m_state;
    std::unique_ptr<Main> m_main;
    std::unique_ptr<Login> m_login;
    // The encrypted data file as read at start-up, kept for the unlock action:
    // the lines of a compatible file, or the sealed file taken apart.
    QByteArray m_encryptedBytes;
    std::optional<SealedFile::Parsed> m_sealedFile;
    // Lines of the plain data file that were not loaded: deleting that file
    // would lose them.
    qsizetype m_plainLinesSkipped = 0;
    // A key is being derived; a lock asked for meanwhile waits for it.
    bool m_deriving = false;
    bool m_lockWhenDerived = false;
    // Declared last, so that it is destroyed first: it waits for a derivation
    // still running, whose result would otherwise reach a half-destroyed object.
    KeyDerivation m_derivation;
};
