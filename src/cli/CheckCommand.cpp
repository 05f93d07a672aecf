#include "cli/BackupFiles.h"
#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/HealthCheck.h"
#include "cli/StoreSession.h"

namespace Commands {

using namespace CommandSupport;

int Check(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("check"), QString(),
                     QStringLiteral("Reports on the data folder, one finding per line with what "
                                    "to do. Exit status 0 when there is none, 3 when there are "
                                    "findings."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Read, true); !opened)
        return Fail(console, opened.error());
    const SharedState &state = session.State();
    const QString dataFile = state.IsEncrypted ? QStringLiteral("Data.txt")
                                               : QStringLiteral("Data.Raw.txt");
    QStringList findings = HealthCheck::FileFindings(state.ProgramDir())
            + HealthCheck::LineFindings(session.Skipped(), dataFile)
            + HealthCheck::EntryFindings(session.Entries());
    const QString dirOption = args.IsSet(QStringLiteral("dir"))
            ? QStringLiteral("--dir \"%1\"").arg(state.ProgramDir())
            : QString();
    findings += HealthCheck::ConflictCopyFindings(state.ProgramDir(), dirOption);
    findings += BackupFiles::Findings(state.ProgramDir());
    if (state.IsEncrypted && !session.FirstRun() && state.Format() == StoreFormat::Compatible) {
        findings << HealthCheck::KeyFindings(state.MasterPwd);
        findings << HealthCheck::HiddenFieldFindings(session.Entries());
        findings << QStringLiteral("Data.txt is in the compatible format: anyone who knows one of "
                                   "your entries can read every other one. Run 'vaultrine-cli "
                                   "passwd --sealed' to write the sealed store (older versions "
                                   "cannot open it).");
    }
    if (state.IsEncrypted && state.Format() == StoreFormat::Sealed && console.OutputIsTerminal())
        console.Out(QStringLiteral("Data.txt is a sealed store (Argon2id, XChaCha20-Poly1305)."));
    for (const QString &finding : findings)
        console.Out(finding);
    if (findings.isEmpty() && console.OutputIsTerminal())
        console.Out(QStringLiteral("No findings."));
    return findings.isEmpty() ? 0 : 3;
}

} // namespace Commands
