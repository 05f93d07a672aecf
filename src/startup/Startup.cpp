#include "startup/Startup.h"

#include "platform/PlatformServices.h"
#include "startup/Login.h"
#include "startup/StartupMode.h"
#include "store/DataReader.h"
#include "store/StoreFile.h"
#include "ui/AppTitle.h"
#include "ui/Main.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

Startup::Startup(PlatformServices &platform) : Startup(platform, platform.ProgramDirectory()) {}

Startup::Startup(PlatformServices &platform, const QString &dataFolder)
    : m_platform(platform), m_state(dataFolder)
{
}

Startup::~Startup() = default;

Login &Startup::Dialog()
{
    if (!m_login)
        buildDialog();
    return *m_login;
}

void Startup::buildDialog()
{
    m_login = std::make_unique<Login>();
    connect(m_login.get(), &Login::started, this, &Startup::onStarted);
    connect(m_login.get(), &Login::dismissed, this, &Startup::onDismissed);
    // Closing the locked dialog ends the program: an unsaved edit is asked about first.
    m_login->SetEndCheck([this] { return !m_main || m_main->MayEndLocked(); });
}

Main &Startup::MainWindow()
{
    Main &main = mainWindow();
    main.BuildEditPanel();
    return main;
}

Main &Startup::mainWindow()
{
    if (!m_main)
        buildMainWindow();
    return *m_main;
}

void Startup::buildMainWindow()
{
    m_main = std::make_unique<Main>(m_state, m_platform);
    // The format in use comes checked, so that changing only the password keeps it.
    connect(m_main.get(), &Main::createRequested, this,
            [this] { Dialog().CreateEncryptedFile(m_state.Format() == StoreFormat::Sealed); });
    connect(m_main.get(), &Main::masterPasswordNeeded, this, [this] { Dialog().CreateEncryptedFile(); });
    connect(m_main.get(), &Main::lockRequested, this, &Startup::lock);
    m_main->SetEncryptFileButton();
}

void Startup::Run()
{
    StartupMode::ChooseMode(m_state);
    if (m_state.IsEncrypted)
        runEncrypted();
    else
        runPlain();
}

void Startup::runPlain()
{
    auto loaded = DataReader::ReadPlainFile(m_state.DataFile);
    if (!loaded)
        return fail(loaded.error().reason);
    if (const Status remembered = m_state.RememberEncryptedFile(); !remembered)
        return fail(remembered.error().reason);
    m_state.PassData = std::move(loaded.value().entries);
    m_plainLinesSkipped = loaded.value().skipped.size();
    // Said in the window, where it stays: a box clicked away is forgotten.
    Main &main = mainWindow();
    main.SetNotice(QFileInfo::exists(m_state.EncryptedDataFile())
                           ? QStringLiteral("Data.Raw.txt is open: these passwords are not "
                                            "encrypted, and the encrypted store Data.txt is "
                                            "not shown.")
                           : QStringLiteral("Data.Raw.txt is open: these passwords are not "
                                            "encrypted."));
    main.show();
    showLoaded(loaded.value(), SkippedFrom::PlainFile);
}

void Startup::runEncrypted()
{
    auto contents = m_state.ReadEncryptedContents();
    if (!contents)
        return fail(contents.error().reason);
    if (contents.value().sealed) {
        // Even an empty sealed store has a tag that checks the password, so
        // the password is asked once, as for any store.
        m_sealedFile = std::move(contents.value().sealed);
        Dialog().EnterPassword();
        return;
    }
    const auto holds = DataReader::HoldsRecords(contents.value().bytes);
    if (!holds)
        return fail(holds.error().reason);
    const Login::Store store = holds.value()                          ? Login::Store::Holds
                               : !contents.value().fingerprint.exists ? Login::Store::Missing
                                                                      : Login::Store::Empty;
    m_encryptedBytes = std::move(contents.value().bytes);
    Dialog().EnterPassword(store);
}

void Startup::onStarted(int startMode, const QString &password)
{
    if (startMode == 0 && m_main && m_main->IsLocked())
        unlockAfterLock(password);
    else if (startMode == 0)
        unlock(password);
    else
        encrypt(password);
}

void Startup::unlock(const QString &password)
{
    if (m_sealedFile)
        return unlockSealed(password);
    auto read = DataReader::LoadEncryptedBytes(m_encryptedBytes, password);
    if (!read) {
        if (read.error().kind == ErrorKind::WrongPassword) {
            m_platform.Ask(QStringLiteral("Your password is invalid!"),
                           PlatformServices::MB_OK | PlatformServices::MB_ICONERROR,
                           QStringLiteral("Decryption Error!"));
            m_platform.EndProgram(1);
            return;
        }
        return fail(read.error().reason);
    }
    LoadedStore loaded = std::move(read.value());
    if (!loaded.firstRun)
        return showUnlocked(std::move(loaded), StoreKey(password));
    if (!Dialog().StrongEncryption())
        return createStore(std::move(loaded), StoreKey(password));
    const auto params = KdfParams::Fresh();
    if (!params)
        return fail(params.error().reason);
    derive(password, params.value(),
           [this, loaded](const StoreKey &key) { createStore(loaded, key); });
}

// The new master password is written with the empty store at once, so that
// the next start and vaultrine-cli open this store with it, instead of each
// making a store of its own.
void Startup::createStore(LoadedStore loaded, const StoreKey &key)
{
    if (const Status written = m_state.WriteEncryptedFile(PassCol(), key); !written) {
        m_platform.Ask(QStringLiteral("The new store could not be written, so Vaultrine ends."
                                      "\n\n%1\n\nNothing has been changed.")
                               .arg(written.error().reason),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        m_platform.EndProgram(1);
        return;
    }
    const QStringList warnings = m_state.TakeWarnings();
    showUnlocked(std::move(loaded), key);
    if (!warnings.isEmpty())
        m_main->ShowStatus(warnings.join(u' '));
}

void Startup::unlockSealed(const QString &password)
{
    derive(password, m_sealedFile->header.kdf, [this](const StoreKey &key) {
        auto opened = SealedFile::Open(*m_sealedFile, *key.Sealed());
        if (!opened) {
            if (opened.error().kind == ErrorKind::WrongPassword) {
                m_platform.Ask(QStringLiteral("Your password is invalid!\n\nIf you are sure of the "
                                              "password, Data.txt may have been damaged; it has "
                                              "not been changed."),
                               PlatformServices::MB_OK | PlatformServices::MB_ICONERROR,
                               QStringLiteral("Decryption Error!"));
                m_platform.EndProgram(1);
                return;
            }
            return fail(opened.error().reason);
        }
        showUnlocked(std::move(opened).value(), key);
    });
}

void Startup::showUnlocked(LoadedStore loaded, const StoreKey &key)
{
    // Built, if it is not yet, while the dialog is still up.
    Main &main = mainWindow();
    m_encryptedBytes.clear();
    m_sealedFile.reset();
    m_state.AdoptKey(key);
    m_state.DigestChecked = loaded.digestChecked;
    m_state.BackupBeforeWrite = !loaded.skipped.isEmpty();
    m_state.PassData = std::move(loaded.entries);
    m_state.RememberBase(m_state.PassData);
    Dialog().Unload();
    main.show();
    showLoaded(loaded, SkippedFrom::EncryptedFile);
    main.LookForConflictCopies();
}

void Startup::derive(const QString &password, const KdfParams &params,
                     std::function<void(const StoreKey &)> done)
{
    Dialog().SetBusy(true);
    m_deriving = true;
    m_derivation.Start(this, password, params, [this, done = std::move(done)](Result<SealedKey> key) {
        m_deriving = false;
        Dialog().SetBusy(false);
        if (key)
            done(StoreKey(std::make_shared<const SealedKey>(std::move(key).value())));
        else
            m_platform.Ask(QStringLiteral("%1\n\nNothing has been changed.").arg(key.error().reason),
                           PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        // The change has completed or failed as usual: now the lock asked for meanwhile.
        if (std::exchange(m_lockWhenDerived, false))
            lock();
    });
    // The key takes longer than the main window: it is built meanwhile.
    mainWindow();
}

// Lock: the main window hides every secret and itself; the dialog asks for the
// master password again, in enter-password mode. Closing it ends the program.
void Startup::lock()
{
    if (!m_main->CanLock() || m_main->IsLocked())
        return;
    // A key being derived for a new master password is not dropped: the
    // change completes or fails first, with its dialog, then the window locks.
    if (m_deriving) {
        m_lockWhenDerived = true;
        return;
    }
    m_main->Lock();
    if (Dialog().isVisible())
        Dialog().Unload(); // an encrypt dialog left open: its typing is dropped
    Dialog().EnterPassword();
}

// The store is in memory already: the password is checked, not read with.
// A wrong one is told and may be typed again; the program stays locked.
void Startup::unlockAfterLock(const QString &password)
{
    const std::shared_ptr<const SealedKey> kept = m_state.CurrentKey().Sealed();
    if (!kept)
        return finishUnlockAfterLock(m_state.VerifyMasterPassword(password));
    // Derived again with the store's salt and limits, on the worker thread,
    // and compared with the key in use; the file is not read again.
    derive(password, kept->Params(), [this, kept](const StoreKey &key) {
        finishUnlockAfterLock(key.Sealed()->SameAs(*kept));
    });
}

void Startup::finishUnlockAfterLock(bool verified)
{
    if (!verified) {
        m_platform.Ask(QStringLiteral("Your password is invalid!"),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONERROR,
                       QStringLiteral("Decryption Error!"));
        Dialog().EnterPassword();
        return;
    }
    Dialog().Unload();
    m_main->Unlock();
    m_main->LookForConflictCopies();
}

void Startup::showLoaded(const LoadedStore &loaded, SkippedFrom from)
{
    m_main->UpdatePassList();
    m_main->DisplaySelected();
    const QString report = DescribeSkipped(loaded.skipped, from);
    if (!report.isEmpty())
        m_platform.Ask(report, PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
}

void Startup::encrypt(const QString &password)
{
    const bool strong = Dialog().StrongEncryption();
    if (!strong && m_state.Format() == StoreFormat::Sealed) {
        const int answer = m_platform.Ask(
                QStringLiteral("The compatible format can be read by anyone who knows one of your "
                               "entries. Write it anyway?"),
                PlatformServices::MB_YESNO | PlatformServices::MB_DEFBUTTON2
                        | PlatformServices::MB_ICONWARNING,
                AppTitle);
        if (answer != PlatformServices::IDYES)
            return;
    }
    const bool fromPlain = !m_state.IsEncrypted;
    auto overwrite = SharedState::Overwrite::OnlyIfUnchanged;
    if (fromPlain && QFileInfo::exists(m_state.EncryptedDataFile())) {
        // The plain file won at start-up, so what Data.txt holds was never
        // shown: replacing it is never the default, and never without a copy.
        const int answer = m_platform.Ask(
                QStringLiteral("An encrypted store, Data.txt, already exists. Replace it with the "
                               "entries shown now?\n\nIts entries are not shown here; its current "
                               "version is kept as Data.txt.bak (or the next free number)."),
                PlatformServices::MB_YESNO | PlatformServices::MB_ICONQUESTION
                        | PlatformServices::MB_DEFBUTTON2,
                AppTitle);
        if (answer != PlatformServices::IDYES)
            return;
        overwrite = SharedState::Overwrite::KeepingBackup;
    }
    if (!strong)
        return writeEncrypted(StoreKey(password), overwrite);
    // A new or changed master password gets a new salt.
    const auto params = KdfParams::Fresh();
    if (!params) {
        m_platform.Ask(params.error().reason, PlatformServices::MB_OK | PlatformServices::MB_ICONERROR,
                       AppTitle);
        return;
    }
    derive(password, params.value(),
           [this, overwrite](const StoreKey &key) { writeEncrypted(key, overwrite); });
}

void Startup::writeEncrypted(const StoreKey &newKey, SharedState::Overwrite overwrite)
{
    const bool fromPlain = !m_state.IsEncrypted;
    // A merge with a Data.txt changed meanwhile may change both.
    PassCol entries = m_state.PassData;
    StoreKey key = newKey;
    if (overwrite == SharedState::Overwrite::KeepingBackup) {
        // Replacing was agreed to already: a second question would only repeat it.
        if (const Status written = m_main->WriteWithWait(m_state.PassData, key, overwrite);
            !written) {
            m_platform.Ask(QStringLiteral("The encrypted store could not be written.\n\n%1")
                                   .arg(written.error().reason),
                           PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
            return;
        }
    } else if (!m_main->WriteEntries(entries, key,
                                     fromPlain ? QStringLiteral("Nothing has been written.")
                                               : QStringLiteral("The master password has not "
                                                                "been changed."))) {
        return;
    }
    m_state.AdoptKey(key);
    m_main->SetEncryptFileButton();
    m_main->SetNotice(QString());
    m_main->LookForConflictCopies();
    Dialog().Unload();
    if (fromPlain)
        offerToDeletePlainFile();
    confirmEncrypted(fromPlain);
}

// Said after any question about the plain file, so that it is still there to read.
void Startup::confirmEncrypted(bool fromPlain)
{
    const QString format = m_state.Format() == StoreFormat::Sealed
            ? QStringLiteral("a sealed store (strong encryption)")
            : QStringLiteral("in the compatible format that older versions read");
    m_main->ShowStatus(fromPlain ? QStringLiteral("Your entries are encrypted now: Data.txt is %1.")
                                           .arg(format)
                                 : QStringLiteral("The master password has been changed: Data.txt "
                                                  "is %1.")
                                           .arg(format));
}

void Startup::offerToDeletePlainFile()
{
    const QString plain = m_state.PlainDataFile();
    if (!QFileInfo::exists(plain))
        return;
    QString prompt = QStringLiteral("Your entries are now in the encrypted store.\n\nData.Raw.txt "
                                    "still holds every password in clear.");
    if (m_plainLinesSkipped > 0)
        prompt += u' ' + UnloadedLinesWarning(m_plainLinesSkipped);
    // With lines that exist nowhere else, keeping the file is the default.
    const int answer = m_platform.Ask(
            prompt + QStringLiteral(" Delete it now?"),
            PlatformServices::MB_YESNO | PlatformServices::MB_ICONQUESTION
                    | (m_plainLinesSkipped > 0 ? PlatformServices::MB_DEFBUTTON2 : 0),
            AppTitle);
    if (answer == PlatformServices::IDYES) {
        QFile file(plain);
        if (!file.remove())
            m_platform.Ask(QStringLiteral("Data.Raw.txt could not be deleted: %1.\n\nDelete it "
                                          "yourself; until then every start loads it instead of "
                                          "the encrypted store.")
                                   .arg(file.errorString()),
                           PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        return;
    }
    m_platform.Ask(QStringLiteral("Data.Raw.txt is kept. As long as it is there, the next start "
                                  "loads it again, without a password, instead of the encrypted "
                                  "store."),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONINFORMATION, AppTitle);
}

void Startup::onDismissed(int startMode)
{
    if (startMode == 0)
        m_platform.EndProgram(0);
}

void Startup::fail(const QString &message)
{
    m_platform.Ask(QStringLiteral("Vaultrine cannot open its data.\n\n%1\n\nNothing has been "
                                  "changed.")
                           .arg(message),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
    m_platform.EndProgram(1);
}
