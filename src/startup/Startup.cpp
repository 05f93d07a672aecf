#include "startup/Startup.h"

#include "platform/PlatformServices.h"
#include "startup/Login.h"
#include "startup/StartupMode.h"
#include "store/DataReader.h"
#include "ui/AppTitle.h"
#include "ui/Main.h"

#include <QFile>
#include <QFileInfo>

Startup::Startup(PlatformServices &platform)
    : m_platform(platform), m_state(platform.ProgramDirectory()),
      m_main(std::make_unique<Main>(m_state, platform)), m_login(std::make_unique<Login>())
{
    connect(m_login.get(), &Login::started, this, &Startup::onStarted);
    connect(m_login.get(), &Login::dismissed, this, &Startup::onDismissed);
    connect(m_main.get(), &Main::createRequested, m_login.get(), &Login::CreateEncryptedFile);
    connect(m_main.get(), &Main::masterPasswordNeeded, m_login.get(), &Login::CreateEncryptedFile);
    connect(m_main.get(), &Main::lockRequested, this, &Startup::lock);
}

Startup::~Startup() = default;

void Startup::Run()
{
    StartupMode::ChooseMode(m_state);
    m_main->SetEncryptFileButton();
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
    m_state.PassData = std::move(loaded.value().entries);
    m_plainLinesSkipped = loaded.value().skipped.size();
    m_main->show();
    showLoaded(loaded.value(), QStringLiteral("Data.Raw.txt"));
}

void Startup::runEncrypted()
{
    auto lines = DataReader::ReadEncryptedLines(m_state.DataFile);
    if (!lines)
        return fail(lines.error().reason);
    const auto holds = DataReader::HoldsRecords(lines.value());
    if (!holds)
        return fail(holds.error().reason);
    m_encryptedLines = std::move(lines.value());
    m_login->EnterPassword(!holds.value());
    m_main->hide();
}

void Startup::onStarted(int startMode, const QString &password)
{
    if (startMode == 0 && m_main->IsLocked())
        unlockAfterLock(password);
    else if (startMode == 0)
        unlock(password);
    else
        encrypt(password);
}

void Startup::unlock(const QString &password)
{
    auto read = DataReader::LoadEncryptedLines(m_encryptedLines, password);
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
    m_encryptedLines.clear();
    m_state.MasterPwd = password;
    m_state.DigestChecked = loaded.digestChecked;
    m_state.BackupBeforeWrite = !loaded.skipped.isEmpty();
    m_state.PassData = std::move(loaded.entries);
    m_login->Unload();
    m_main->show();
    showLoaded(loaded, QStringLiteral("Data.txt"));
}

// Lock: the main window hides every secret and itself; the dialog asks for the
// master password again, in enter-password mode. Closing it ends the program.
void Startup::lock()
{
    if (!m_main->CanLock() || m_main->IsLocked())
        return;
    m_main->Lock();
    if (m_login->isVisible())
        m_login->Unload(); // an encrypt dialog left open: its typing is dropped
    m_login->EnterPassword(false);
}

// The store is in memory already: the password is checked, not read with.
// A wrong one is told and may be typed again; the program stays locked.
void Startup::unlockAfterLock(const QString &password)
{
    if (!m_state.VerifyMasterPassword(password)) {
        m_platform.Ask(QStringLiteral("Your password is invalid!"),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONERROR,
                       QStringLiteral("Decryption Error!"));
        m_login->EnterPassword(false);
        return;
    }
    m_login->Unload();
    m_main->Unlock();
}

void Startup::showLoaded(const LoadedStore &loaded, const QString &fileName)
{
    m_main->UpdatePassList();
    m_main->DisplaySelected();
    const QString report = DescribeSkipped(loaded.skipped, fileName);
    if (!report.isEmpty())
        m_platform.Ask(report, PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
}

void Startup::encrypt(const QString &password)
{
    const bool fromPlain = !m_state.IsEncrypted;
    if (fromPlain && QFileInfo::exists(m_state.EncryptedDataFile())) {
        const int answer = m_platform.Ask(
                QStringLiteral("An encrypted store, Data.txt, already exists. Replace it with the "
                               "entries shown now?"),
                PlatformServices::MB_YESNO | PlatformServices::MB_ICONQUESTION, AppTitle);
        if (answer != PlatformServices::IDYES)
            return;
    }
    if (const Status written = m_state.WriteEncryptedFile(m_state.PassData, password); !written) {
        m_platform.Ask(QStringLiteral("The encrypted store could not be written.\n\n%1")
                               .arg(written.error().reason),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        return;
    }
    m_state.MasterPwd = password;
    m_main->SetEncryptFileButton();
    m_login->Unload();
    if (fromPlain)
        offerToDeletePlainFile();
}

void Startup::offerToDeletePlainFile()
{
    const QString plain = m_state.PlainDataFile();
    if (!QFileInfo::exists(plain))
        return;
    QString prompt = QStringLiteral("Your entries are now in the encrypted store.\n\nData.Raw.txt "
                                    "still holds every password in clear.");
    if (m_plainLinesSkipped > 0)
        prompt += QStringLiteral(" It also holds %1 line(s) that could not be loaded and are not "
                                 "in the encrypted store; deleting it loses them.")
                          .arg(m_plainLinesSkipped);
    const int answer = m_platform.Ask(
            prompt + QStringLiteral(" Delete it now?"),
            PlatformServices::MB_YESNO | PlatformServices::MB_ICONQUESTION, AppTitle);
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
