#include "cli/BackupFiles.h"
#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/HealthCheck.h"
#include "cli/ShellWord.h"
#include "cli/StoreSession.h"

namespace Commands {

using namespace CommandSupport;
using namespace HealthCheck;

int Check(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("check"), QString(),
                     QStringLiteral("Reports on the data folder, one finding per line with what "
                                    "to do, the most serious first. Exit status 0 when there is "
                                    "none, 3 when there are findings."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Read, true); !opened)
        return Fail(console, opened.error());
    const SharedState &state = session.State();
    const QString dataFile = state.IsEncrypted ? QStringLiteral("Data.txt")
                                               : QStringLiteral("Data.Raw.txt");
    const bool sealed = state.IsEncrypted && state.Format() == StoreFormat::Sealed;
    const QString dirOption = args.IsSet(QStringLiteral("dir"))
            ? QStringLiteral("--dir %1").arg(ShellWord::Quoted(state.ProgramDir()))
            : QString();
    QList<Finding> found = FileFindings(state.ProgramDir())
            + LineFindings(session.Skipped(), dataFile)
            + EntryFindings(session.Entries(), sealed ? Readers::VaultrineOnly : Readers::OlderToo)
            + ConflictCopyFindings(state.ProgramDir(), dirOption);
    for (const QString &backup : BackupFiles::Findings(state.ProgramDir()))
        found << Finding{Severity::Serious, backup};
    if (state.IsEncrypted && !session.FirstRun() && state.Format() == StoreFormat::Compatible) {
        found << KeyFindings(state.MasterPwd);
        found << HiddenFieldFindings(session.Entries());
        found << Finding{Severity::Weakness,
                         QStringLiteral("Data.txt is in the compatible format: anyone who knows "
                                        "one of your entries can read every other one. Run "
                                        "'vaultrine-cli passwd --sealed' to write the sealed store "
                                        "(older versions cannot open it).")};
    }
    const QStringList findings = InOrder(found);
    if (sealed && console.OutputIsTerminal())
        console.Out(QStringLiteral("Data.txt is a sealed store (Argon2id, XChaCha20-Poly1305)."));
    for (const QString &finding : findings)
        console.Out(finding);
    if (findings.isEmpty() && console.OutputIsTerminal())
        console.Out(QStringLiteral("No findings."));
    return findings.isEmpty() ? 0 : 3;
}

} // namespace Commands
