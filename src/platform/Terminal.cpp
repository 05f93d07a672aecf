#include "platform/Terminal.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace Terminal {

namespace {

// Turns the terminal's echo off for as long as it lives.
class EchoOff {
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &m_old) != 0)
            return;
        termios quiet = m_old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_old);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    termios m_old{};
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

std::optional<QString> ReadLine(bool echo)
{
    if (echo || !InputIsTerminal())
        return readLine();
    const EchoOff quiet;
    return readLine();
}

} // namespace Terminal
