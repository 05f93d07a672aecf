#include "cli/ClipHelper.h"

#include "cli/ClipHelperProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace {

// How long the helper may take to reach the display or to copy: a display
// that answers nothing is reported rather than waited for.
constexpr std::chrono::seconds AnswerWait{15};

QString helperPath()
{
    return QDir(QCoreApplication::applicationDirPath())
            .filePath(QLatin1String(ClipHelperProtocol::ProgramName));
}

} // namespace

ClipHelper::~ClipHelper()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(static_cast<int>(std::chrono::milliseconds(AnswerWait).count()))) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

Status ClipHelper::Start(std::chrono::seconds clearAfter)
{
    const QString program = helperPath();
    if (!QFileInfo(program).isExecutable())
        return Error{ErrorKind::NotFound,
                     QStringLiteral("The clipboard helper %1 is missing: it belongs beside "
                                    "vaultrine-cli, in %2; install the two together (scripts/run "
                                    "does).")
                             .arg(QLatin1String(ClipHelperProtocol::ProgramName),
                                  QDir::toNativeSeparators(QCoreApplication::applicationDirPath()))};
    m_process.start(program, {QStringLiteral("--seconds"), QString::number(clearAfter.count())});
    if (!m_process.waitForStarted())
        return Error{ErrorKind::Failed,
                     QStringLiteral("The clipboard helper %1 could not be started: %2. Install it "
                                    "again with scripts/run.")
                             .arg(program, m_process.errorString())};
    return waitForLine(ClipHelperProtocol::ReadyLine);
}

Status ClipHelper::Copy(const QString &value)
{
    m_process.write(value.toUtf8());
    m_process.closeWriteChannel();
    return waitForLine(ClipHelperProtocol::CopiedLine);
}

Status ClipHelper::Finish()
{
    m_process.waitForFinished(-1);
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return failure();
    return {};
}

Status ClipHelper::waitForLine(const char *line)
{
    const QDeadlineTimer deadline(AnswerWait);
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    if (m_process.canReadLine())
        return m_process.readLine() == line ? Status() : failure();
    if (m_process.state() == QProcess::Running) {
        m_process.kill();
        m_process.waitForFinished();
        return Error{ErrorKind::Failed,
                     QStringLiteral("The display did not answer within %1 seconds, so nothing was "
                                    "copied: check that the desktop session is running.")
                             .arg(AnswerWait.count())};
    }
    return failure();
}

Error ClipHelper::failure()
{
    if (m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit) {
        const QString said =
                QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed().section(u'\n', -1);
        if (!said.isEmpty())
            return Error{ErrorKind::Failed, said};
    }
    return Error{ErrorKind::Failed,
                 QStringLiteral("The clipboard helper %1 stopped unexpectedly (%2), so the clipboard "
                                "was not set or not cleared: copy something else over it, and run "
                                "the command again.")
                         .arg(QLatin1String(ClipHelperProtocol::ProgramName), m_process.errorString())};
}
