#include "platform/Terminal.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace Terminal {

namespace {

// The terminal's settings before echo was turned off, and with it off, for
// the signal handlers.
termios savedSettings{};
termios quietSettings{};
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Interrupted reads start again, so that a stop does not end the input.
void handle(int signal, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Ctrl+C at a password prompt must not leave the terminal without echo: the
// settings come back, then the signal ends the program as it would have.
void restoreAndReraise(int signal)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ctrl+Z at a password prompt: the shell gets the terminal back with its echo,
// then the program stops as it would have. The stop itself is delivered once
// this handler returns, since the signal is blocked until then.
void restoreAndStop(int)
{
    const int error = errno;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
    handle(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    errno = error;
}

// Continued (fg) while still at the prompt: echo goes off again, and the next
// Ctrl+Z is handled as the first.
void quietAgain(int)
{
    const int error = errno;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quietSettings);
    handle(SIGTSTP, restoreAndStop);
    errno = error;
}

// Turns the terminal's echo off for as long as it lives.
class EchoOff {
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &savedSettings) != 0)
            return;
        for (int s : EndingSignals)
            std::signal(s, restoreAndReraise);
        quietSettings = savedSettings;
        quietSettings.c_lflag &= ~tcflag_t(ECHO);
        quietSettings.c_lflag |= ECHONL;
        handle(SIGTSTP, restoreAndStop);
        handle(SIGCONT, quietAgain);
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quietSettings) == 0;
    }
    ~EchoOff()
    {
        handle(SIGTSTP, SIG_DFL);
        handle(SIGCONT, SIG_DFL);
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
        for (int s : EndingSignals)
            std::signal(s, SIG_DFL);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    bool m_active = false;
};

// Reads one line with getline and wipes its buffer before freeing it, since
// the line may be a password.
std::optional<QString> readLine()
{
    char *buffer = nullptr;
    size_t capacity = 0;
    const ssize_t length = getline(&buffer, &capacity, stdin);
    std::optional<QString> line;
    if (length >= 0) {
        qsizetype n = length;
        if (n > 0 && buffer[n - 1] == '\n')
            --n;
        if (n > 0 && buffer[n - 1] == '\r')
            --n;
        line = QString::fromUtf8(buffer, n);
    }
    if (buffer) {
        explicit_bzero(buffer, capacity);
        std::free(buffer);
    }
    return line;
}

} // namespace

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool OutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

bool ErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

std::optional<qint64> OutputFileSize()
{
    struct stat info{};
    if (fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return qint64(info.st_size);
}

void CutOutputFile(qint64 size)
{
    // What stdio still holds would land after the cut at exit.
    __fpurge(stdout);
    if (ftruncate(STDOUT_FILENO, off_t(size)) == 0)
        lseek(STDOUT_FILENO, off_t(size), SEEK_SET);
}

std::optional<QString> ReadLine(bool echo)
{
    if (echo || !InputIsTerminal())
        return readLine();
    const EchoOff quiet;
    return readLine();
}

std::optional<QByteArray> ReadToEnd()
{
    QByteArray bytes;
    char chunk[4096];
    while (true) {
        const size_t read = std::fread(chunk, 1, sizeof chunk, stdin);
        bytes.append(chunk, qsizetype(read));
        if (read < sizeof chunk)
            break;
    }
    explicit_bzero(chunk, sizeof chunk);
    if (std::ferror(stdin))
        return std::nullopt;
    return bytes;
}

} // namespace Terminal
