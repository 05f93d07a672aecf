#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The command line's conversation with its user: results on standard output,
// messages on standard error, passwords and answers from standard input.
//
// Passwords come from the terminal, hidden, or, when standard input is not a
// terminal, one per line in the order they are asked for: the master password
// first, then any new one. A new password is asked twice on a terminal only.
class Console {
public:
    Console();

    bool InputIsTerminal() const { return m_inputIsTerminal; }
    bool OutputIsTerminal() const { return m_outputIsTerminal; }

    // A field as printed: escaped for a terminal (TerminalText), exact otherwise.
    QString Shown(const QString &field) const;

    // Out prints the line as Shown.
    void Out(const QString &line);
    // A message, after the program's name as every message starts:
    // "vaultrine-cli: ". On a terminal each of its lines is escaped as Shown
    // escapes a field, so a site or file name in it cannot drive the terminal.
    void Err(const QString &line);
    // Writes the text as it is, without adding a line end.
    void OutRaw(const QString &text);
    // UTF-8 written as it is.
    void OutBytes(QByteArrayView bytes);

    // Whether everything written to standard output reached it, after a last
    // flush; otherwise the system's reason, and a regular file written to is
    // cut back to what it held before, so that no partial output stays.
    Status FinishOutput();

    // A password; an empty one, or none at the end of input, is refused with a
    // message that names what was asked for.
    Result<QString> ReadPassword(const QString &what);
    // A secret that may be empty, asked for as a password is.
    Result<QString> ReadSecret(const QString &what);
    // The rest of standard input, up to its end; what names it in messages.
    Result<QByteArray> ReadRest(const QString &what);
    // A new password, twice on a terminal; refuses two that differ.
    Result<QString> ReadNewPassword(const QString &what);
    // Asks on the terminal; anything but y or yes is No.
    bool Confirm(const QString &question);

private:
    void flushOut();

    // Text for standard error: each line escaped on a terminal, the line
    // breaks the text is written with kept.
    QString forError(const QString &text) const;

    bool m_inputIsTerminal;
    bool m_outputIsTerminal;
    bool m_errorIsTerminal;
    std::optional<qint64> m_outputFileSize;
    // The system's error number of the first write to standard output that failed.
    int m_outputError = 0;
};
