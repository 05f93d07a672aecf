#pragma once

#include "platform/PlatformServices.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// A stand-in for the desktop in tests: scripted answers, recorded calls.
class RecordingPlatform : public PlatformServices {
public:
    struct Question {
        QString prompt;
        int flags = 0;
        QString title;
        // For Choose: the buttons offered and the default one.
        QStringList buttons;
        int defaultIndex = -1;
    };

    explicit RecordingPlatform(QString programDir) : m_programDir(std::move(programDir)) {}

    int Ask(const QString &prompt, int flags, const QString &title) override;
    int Choose(const QString &prompt, const QStringList &buttons, int defaultIndex, int escapeIndex,
               const QString &title) override;
    std::optional<QString> AskPassword(const QString &prompt, const QString &title) override;
    // Recorded as a question whose buttons are accept and reject; answered
    // from answers as Choose is: 0 or PressDefault accepts.
    std::optional<QString> AskText(const TextQuestion &question) override;
    // Its questions are answered as they are asked: none is ever left open.
    void CloseQuestions() override {}
    bool OpenAddress(const QUrl &address) override
    {
        opened.append(address);
        return openSucceeds;
    }
    void EndProgram(int exitCode) override
    {
        ended = true;
        this->exitCode = exitCode;
    }
    QString ProgramDirectory() const override { return m_programDir; }

    // Answers given in order, to Ask and Choose alike (Choose takes a button's
    // index); once they run out Ask gets defaultAnswer and Choose its escape.
    QList<int> answers;
    int defaultAnswer = IDOK;
    // An answer that presses the question's default button, as Enter does.
    static constexpr int PressDefault = -1;

    // Passwords typed in order; once they run out the box is cancelled.
    QStringList passwords;
    // The prompts of the password boxes, in order.
    QStringList passwordPrompts;

    // What the text boxes are typed to hold before they are accepted, in
    // order; once they run out a box keeps its suggested value.
    QStringList typedTexts;
    // The suggested values of the text boxes, in order.
    QStringList suggestedTexts;

    // Runs once, while the next question is open, before it is answered: what
    // the session or another program does meanwhile (a lock, a write).
    std::function<void()> whileAsked;

    QList<Question> questions;
    QList<QUrl> opened;
    // What OpenAddress answers: whether the desktop took the address.
    bool openSucceeds = true;
    bool ended = false;
    int exitCode = 0;

private:
    QString m_programDir;
};
