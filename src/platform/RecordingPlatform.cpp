#include "platform/RecordingPlatform.h"

#include <utility>

int RecordingPlatform::Ask(const QString &prompt, int flags, const QString &title)
{
    questions.append({prompt, flags, title, {}, -1});
    if (whileAsked)
        std::exchange(whileAsked, nullptr)();
    const int answer = answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    if (answer != PressDefault)
        return answer;
    // The buttons in the order the box shows them; the default by the flags.
    const QList<int> buttons = (flags & 0x0F) == MB_YESNOCANCEL ? QList<int>{IDYES, IDNO, IDCANCEL}
            : (flags & 0x0F) == MB_YESNO                        ? QList<int>{IDYES, IDNO}
            : (flags & 0x0F) == MB_OKCANCEL                     ? QList<int>{IDOK, IDCANCEL}
                                                                : QList<int>{IDOK};
    const int index = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    return buttons.value(index, buttons.front());
}

int RecordingPlatform::Choose(const QString &prompt, const QStringList &buttons, int defaultIndex,
                              int escapeIndex, const QString &title)
{
    questions.append({prompt, 0, title, buttons, defaultIndex});
    if (whileAsked)
        std::exchange(whileAsked, nullptr)();
    if (answers.isEmpty())
        return escapeIndex;
    const int answer = answers.takeFirst();
    return answer == PressDefault ? defaultIndex : answer;
}

std::optional<QString> RecordingPlatform::AskPassword(const QString &prompt, const QString &)
{
    passwordPrompts.append(prompt);
    if (passwords.isEmpty())
        return std::nullopt;
    return passwords.takeFirst();
}

std::optional<QString> RecordingPlatform::AskText(const TextQuestion &question)
{
    questions.append({question.prompt, 0, question.title, {question.accept, question.reject}, 0});
    suggestedTexts.append(question.suggested);
    if (whileAsked)
        std::exchange(whileAsked, nullptr)();
    const int answer = answers.isEmpty() ? 1 : answers.takeFirst();
    if (answer != 0 && answer != PressDefault)
        return std::nullopt;
    return typedTexts.isEmpty() ? question.suggested : typedTexts.takeFirst();
}
