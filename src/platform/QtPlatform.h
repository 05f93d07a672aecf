#pragma once

#include "platform/PlatformServices.h"

#include <QList>
#include <QPointer>

#include <optional>

class QDialog;

// The platform services on Qt Widgets and the desktop's URL handler.
class QtPlatform : public PlatformServices {
public:
    int Ask(const QString &prompt, int flags, const QString &title) override;
    int Choose(const QString &prompt, const QStringList &buttons, int defaultIndex, int escapeIndex,
               const QString &title) override;
    std::optional<QString> AskPassword(const QString &prompt, const QString &title) override;
    std::optional<QString> AskText(const TextQuestion &question) override;
    void CloseQuestions() override;
    bool OpenAddress(const QUrl &address) override;
    void EndProgram(int exitCode) override;
    QString ProgramDirectory() const override;

    // True once EndProgram ran; main() then does not enter the event loop.
    bool HasEnded() const { return m_ended; }
    int ExitCode() const { return m_exitCode; }

private:
    // Runs box modally: its result, or nothing when CloseQuestions closed it.
    std::optional<int> run(QDialog &box);

    bool m_ended = false;
    int m_exitCode = 0;
    // The boxes open now, innermost last, and those CloseQuestions closed.
    QList<QPointer<QDialog>> m_open;
    QList<QDialog *> m_closed;
};
