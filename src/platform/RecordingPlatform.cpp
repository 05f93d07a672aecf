#include "platform/RecordingPlatform.h"

int RecordingPlatform::Ask(const QString &prompt, int flags, const QString &title)
{
    questions.append({prompt, flags, title, {}, -1});
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

int RecordingPlatform::Choose(const QString &prompt, const QStringList &buttons, int defaultIndex,
                              int escapeIndex, const QString &title)
{
    questions.append({prompt, 0, title, buttons, defaultIndex});
    return answers.isEmpty() ? escapeIndex : answers.takeFirst();
}

std::optional<QString> RecordingPlatform::AskPassword(const QString &prompt, const QString &)
{
    passwordPrompts.append(prompt);
    if (passwords.isEmpty())
        return std::nullopt;
    return passwords.takeFirst();
}
