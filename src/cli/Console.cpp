#include "cli/Console.h"

#include "cli/TerminalText.h"
#include "platform/Terminal.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>

namespace {

// "Master password" as it reads inside a sentence; a site name keeps its case.
QString inSentence(const QString &what)
{
    return what.left(1).toLower() + what.mid(1);
}

} // namespace

Console::Console()
    : m_inputIsTerminal(Terminal::InputIsTerminal()),
      m_outputIsTerminal(Terminal::OutputIsTerminal()),
      m_errorIsTerminal(Terminal::ErrorIsTerminal()),
      m_outputFileSize(Terminal::OutputFileSize())
{
}

QString Console::Shown(const QString &field) const
{
    return m_outputIsTerminal ? TerminalText::Escaped(field) : field;
}

QString Console::forError(const QString &text) const
{
    if (!m_errorIsTerminal)
        return text;
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = TerminalText::Escaped(line);
    return lines.join(u'\n');
}

void Console::Out(const QString &line)
{
    OutRaw(Shown(line) + u'\n');
}

void Console::OutRaw(const QString &text)
{
    OutBytes(text.toUtf8());
}

void Console::OutBytes(QByteArrayView bytes)
{
    // An empty view may have no data pointer at all, which fwrite must not get.
    if (bytes.isEmpty())
        return;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        && m_outputError == 0)
        m_outputError = errno;
}

void Console::flushOut()
{
    if (std::fflush(stdout) != 0 && m_outputError == 0)
        m_outputError = errno;
}

Status Console::FinishOutput()
{
    flushOut();
    if (m_outputError == 0)
        return {};
    if (m_outputFileSize)
        Terminal::CutOutputFile(*m_outputFileSize);
    return Error{ErrorKind::Failed,
                 QStringLiteral("Standard output could not be written: %1. What was written is "
                                "incomplete%2.")
                         .arg(qt_error_string(m_outputError),
                              m_outputFileSize ? QStringLiteral(" and has been taken back")
                                               : QString())};
}

void Console::Err(const QString &line)
{
    flushOut();
    const QString prefix = QStringLiteral("vaultrine-cli: ");
    const QString message = line.startsWith(prefix) ? line : prefix + line;
    const QByteArray bytes = (forError(message) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

Result<QString> Console::ReadSecret(const QString &what)
{
    if (m_inputIsTerminal) {
        std::fprintf(stderr, "%s: ", forError(what).toUtf8().constData());
        std::fflush(stderr);
    }
    const auto line = Terminal::ReadLine(false);
    if (!line)
        return Error{ErrorKind::EmptyKey,
                     QStringLiteral("No %1 was given: standard input ended before it; give it as "
                                    "the next line.")
                             .arg(inSentence(what))};
    return *line;
}

Result<QByteArray> Console::ReadRest(const QString &what)
{
    if (m_inputIsTerminal) {
        std::fprintf(stderr, "%s, then Ctrl+D on a line of its own:\n",
                     forError(what).toUtf8().constData());
        std::fflush(stderr);
    }
    const auto bytes = Terminal::ReadToEnd();
    if (!bytes)
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("The %1 could not be read from standard input.")
                             .arg(inSentence(what))};
    return bytes.value();
}

Result<QString> Console::ReadPassword(const QString &what)
{
    const auto line = ReadSecret(what);
    if (!line)
        return line;
    if (line.value().isEmpty())
        return Error{ErrorKind::EmptyKey,
                     QStringLiteral("The %1 is empty: an empty password is never used; type one.")
                             .arg(inSentence(what))};
    return line;
}

Result<QString> Console::ReadNewPassword(const QString &what)
{
    const auto first = ReadPassword(what);
    if (!first || !m_inputIsTerminal)
        return first;
    const auto again = ReadPassword(QStringLiteral("Repeat the ") + inSentence(what));
    if (!again)
        return again;
    if (again.value() != first.value())
        return Error{ErrorKind::Failed,
                     QStringLiteral("The two passwords differ: nothing has been changed; run the "
                                    "command again and type the same password twice.")};
    return first;
}

bool Console::Confirm(const QString &question)
{
    std::fprintf(stderr, "%s ", forError(question).toUtf8().constData());
    std::fflush(stderr);
    const auto answer = Terminal::ReadLine(true);
    if (!answer)
        return false;
    const QString a = answer->trimmed().toLower();
    return a == u"y" || a == u"yes";
}
