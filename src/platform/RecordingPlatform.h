#pragma once

#include "platform/PlatformServices.h"

#include <QList>
#include <QString>
#include <QUrl>

// A stand-in for the desktop in tests: scripted answers, recorded calls.
class RecordingPlatform : public PlatformServices {
public:
    struct Question {
        QString prompt;
        int flags = 0;
        QString title;
    };

    explicit RecordingPlatform(QString programDir) : m_programDir(std::move(programDir)) {}

    int Ask(const QString &prompt, int flags, const QString &title) override;
    void OpenAddress(const QUrl &address) override { opened.append(address); }
    void EndProgram(int exitCode) override
    {
        ended = true;
        this->exitCode = exitCode;
    }
    QString ProgramDirectory() const override { return m_programDir; }

    // Answers given in order; once they run out every question gets defaultAnswer.
    QList<int> answers;
    int defaultAnswer = IDOK;

    QList<Question> questions;
    QList<QUrl> opened;
    bool ended = false;
    int exitCode = 0;

private:
    QString m_programDir;
};
