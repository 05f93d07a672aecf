#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Everything the program asks of the desktop beyond its windows and data
// files: the message box, the desktop's open action, the end of the program
// and the program's own folder. Tests put a recording fake in its place.
class PlatformServices {
public:
    // Message box flags and answers, with the values of the Windows message box.
    enum Flags : int {
        MB_OK = 0,
        MB_OKCANCEL = 1,
        MB_YESNOCANCEL = 3,
        MB_YESNO = 4,
        MB_ICONERROR = 16,
        MB_ICONQUESTION = 32,
        MB_ICONWARNING = 48,
        MB_ICONINFORMATION = 64,
        // The second or third button is the default instead of the first.
        MB_DEFBUTTON2 = 256,
        MB_DEFBUTTON3 = 512,
    };
    enum Answer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

    virtual ~PlatformServices() = default;

    // Modal; returns the pressed button. The prompt and title are plain text,
    // never markup. Closing the box answers SafeAnswer(flags).
    virtual int Ask(const QString &prompt, int flags, const QString &title) = 0;
    // Modal, for a choice that Yes and No would not name: returns the index of
    // the pressed button among buttons, or escapeIndex when the box is closed.
    // The prompt and title are plain text.
    virtual int Choose(const QString &prompt, const QStringList &buttons, int defaultIndex,
                       int escapeIndex, const QString &title) = 0;
    // Modal: asks for a password, masked as it is typed. Nothing when the
    // user cancels or closes the box. The prompt and title are plain text.
    virtual std::optional<QString> AskPassword(const QString &prompt, const QString &title) = 0;
    // A line of text asked for with a value suggested, and two buttons named
    // for what they decide. All texts are plain text.
    struct TextQuestion {
        QString prompt;
        // The box's name, as a screen reader says it.
        QString field;
        QString suggested;
        // The default button, which Enter presses; it keeps what the box holds.
        QString accept;
        // The other button; Escape and closing the box press it.
        QString reject;
        QString title;
    };
    // Modal: the text in the box when accept is pressed; nothing otherwise.
    virtual std::optional<QString> AskText(const TextQuestion &question) = 0;
    // Closes every question, choice and password box that is open, each with
    // the answer that changes nothing: Ask's SafeAnswer, Choose's escapeIndex,
    // AskPassword's and AskText's nothing. Done before the window locks, so that no answer
    // given while it is locked acts on the entries.
    virtual void CloseQuestions() = 0;
    // The answer that changes nothing: Cancel where there is one, No for
    // Yes/No, OK for OK alone.
    static int SafeAnswer(int flags)
    {
        switch (flags & 0x0F) {
        case MB_YESNOCANCEL:
        case MB_OKCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        default: return IDOK;
        }
    }
    // Hands the address to the desktop's default handler; false when no
    // handler took it.
    virtual bool OpenAddress(const QUrl &address) = 0;
    // Ends the program: no window stays up and nothing is written. The caller
    // returns straight away and does nothing more.
    virtual void EndProgram(int exitCode) = 0;
    // The program's folder, without a trailing separator.
    virtual QString ProgramDirectory() const = 0;
};
