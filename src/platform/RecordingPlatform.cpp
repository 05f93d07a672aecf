#include "platform/RecordingPlatform.h"

int RecordingPlatform::Ask(const QString &prompt, int flags, const QString &title)
{
    questions.append({prompt, flags, title});
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}
