#include "cli/BackupFiles.h"
#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/StoreSession.h"
#include "crypto/CompatibleKeyStrength.h"
#include "store/StoreKey.h"
#include "store/StoredLine.h"

#include <QFile>
#include <QFileInfo>

// passwd: the store under a new master password. From plain mode this makes
// the encrypted store out of Data.Raw.txt, as the window's Create Encrypted File.
namespace Commands {

using namespace CommandSupport;

namespace {

// After the encrypted store was made from Data.Raw.txt: that file still holds
// every password in clear. Deleted only when the user says so on a terminal.
void offerToDeletePlainFile(StoreSession &session, Console &console)
{
    const QString plain = session.State().PlainDataFile();
    if (!QFileInfo::exists(plain))
        return;
    QString question = QStringLiteral("Your entries are now in the encrypted store. Data.Raw.txt "
                                      "still holds every password in clear.");
    if (!session.Skipped().isEmpty())
        question += u' ' + UnloadedLinesWarning(session.Skipped().size());
    if (console.InputIsTerminal() && console.Confirm(question + QStringLiteral(" Delete it now? [y/N]"))) {
        QFile file(plain);
        if (!file.remove())
            console.Err(QStringLiteral("Data.Raw.txt could not be deleted: %1. Delete it yourself; "
                                       "until then every start loads it instead of the encrypted "
                                       "store.")
                                .arg(file.errorString()));
        return;
    }
    console.Err(QStringLiteral("Data.Raw.txt is kept. As long as it is there, the next start "
                               "loads it again, without a password, instead of the encrypted "
                               "store."));
}

} // namespace

int Passwd(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("passwd");
    CommandArgs args(command, QString(),
                     QStringLiteral("Writes the store under a new master password (asked twice on "
                                    "a terminal). From Data.Raw.txt, this makes the encrypted "
                                    "store Data.txt."));
    args.AddFlag(QStringLiteral("yes"),
                 QStringLiteral("Replace an existing Data.txt with the entries of Data.Raw.txt "
                                "without asking."));
    args.AddFlag(QStringLiteral("sealed"),
                 QStringLiteral("Write the sealed store (Argon2id, XChaCha20-Poly1305), which older "
                                "versions cannot open."));
    args.AddFlag(QStringLiteral("compatible"),
                 QStringLiteral("Write the compatible format that older versions read."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    if (args.IsSet(QStringLiteral("sealed")) && args.IsSet(QStringLiteral("compatible")))
        return UsageError(console, command,
                          QStringLiteral("--sealed and --compatible exclude each other."));

    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Rewrite); !opened)
        return Fail(console, opened.error());
    SharedState &state = session.State();
    const bool fromPlain = !state.IsEncrypted;
    if (!fromPlain && session.FirstRun())
        return Fail(console, Error{ErrorKind::NotFound,
                                   QStringLiteral("No store with entries exists in %1 yet: "
                                                  "'vaultrine-cli add SITE' starts one and asks "
                                                  "for its master password.")
                                           .arg(state.ProgramDir())});
    // Data.Raw.txt won, so what Data.txt holds was never shown: it is replaced
    // only when asked to, and kept as Data.txt.bak first.
    const bool replacing = fromPlain && QFileInfo::exists(state.EncryptedDataFile());
    if (replacing && !args.IsSet(QStringLiteral("yes"))) {
        const QString question = QStringLiteral("An encrypted store, Data.txt, already exists. "
                                                "Replace it with the entries of Data.Raw.txt? [y/N]");
        if (!console.InputIsTerminal())
            return Fail(console, Error{ErrorKind::Failed,
                                       QStringLiteral("An encrypted store, Data.txt, already "
                                                      "exists: add --yes to replace it with the "
                                                      "entries of Data.Raw.txt. Nothing has been "
                                                      "changed.")});
        if (!console.Confirm(question)) {
            console.Err(QStringLiteral("Nothing has been changed."));
            return 1;
        }
    }
    const StoreFormat format = args.IsSet(QStringLiteral("sealed"))       ? StoreFormat::Sealed
                               : args.IsSet(QStringLiteral("compatible")) ? StoreFormat::Compatible
                                                                         : state.Format();
    if (format == StoreFormat::Compatible)
        if (const auto tooLong = StoredLine::TooLong(session.Entries(), format))
            return Fail(console, Error{tooLong->kind,
                                       tooLong->reason
                                               + QStringLiteral(" Nothing has been changed.")});
    const auto password = console.ReadNewPassword(QStringLiteral("New master password"));
    if (!password)
        return Fail(console, password.error());
    if (format == StoreFormat::Compatible) {
        const QString refusal = CompatibleKeyStrength::Refusal(password.value());
        if (!refusal.isEmpty())
            return Fail(console, Error{ErrorKind::Failed,
                                       refusal + QStringLiteral(" Nothing has been changed; --sealed "
                                                                "writes the sealed store, which "
                                                                "takes any password.")});
        if (const QString notice = CompatibleKeyStrength::Notice(password.value()); !notice.isEmpty())
            console.Err(notice);
    }
    // A new password gets a new salt; sealing takes about a second.
    const auto key = StoreKey::Create(format, password.value());
    if (!key)
        return Fail(console, key.error());
    const auto overwrite = replacing ? SharedState::Overwrite::KeepingBackup
                                     : SharedState::Overwrite::OnlyIfUnchanged;
    if (const Status written = session.Rekey(key.value(), overwrite); !written)
        return Fail(console, written.error());
    for (const QString &backup : BackupFiles::Findings(state.ProgramDir()))
        console.Err(backup);
    if (fromPlain)
        offerToDeletePlainFile(session, console);
    return 0;
}

} // namespace Commands
