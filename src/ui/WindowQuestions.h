#pragma once

#include "platform/PlatformServices.h"

// The main window's way to the desktop. Everything passes through, except
// while the window is locked: then no question of the window is shown, and
// each gets at once the answer that changes nothing, as the questions open
// when it locked got. So a command that was waiting for an answer when the
// lock came ends without a change, and asks nothing more on its way out.
class WindowQuestions : public PlatformServices {
public:
    explicit WindowQuestions(PlatformServices &desktop) : m_desktop(desktop) {}

    // Closes the questions open now, and answers every later one itself until Reopen.
    void CloseAll();
    void Reopen() { m_closed = false; }
    // For a question that the locked program asks on purpose.
    PlatformServices &Desktop() { return m_desktop; }

    int Ask(const QString &prompt, int flags, const QString &title) override;
    int Choose(const QString &prompt, const QStringList &buttons, int defaultIndex, int escapeIndex,
               const QString &title) override;
    std::optional<QString> AskPassword(const QString &prompt, const QString &title) override;
    std::optional<QString> AskText(const TextQuestion &question) override;
    void CloseQuestions() override { m_desktop.CloseQuestions(); }
    bool OpenAddress(const QUrl &address) override { return m_desktop.OpenAddress(address); }
    void EndProgram(int exitCode) override { m_desktop.EndProgram(exitCode); }
    QString ProgramDirectory() const override { return m_desktop.ProgramDirectory(); }

private:
    PlatformServices &m_desktop;
    bool m_closed = false;
};
