#include "ui/WindowQuestions.h"

void WindowQuestions::CloseAll()
{
    m_closed = true;
    m_desktop.CloseQuestions();
}

int WindowQuestions::Ask(const QString &prompt, int flags, const QString &title)
{
    return m_closed ? SafeAnswer(flags) : m_desktop.Ask(prompt, flags, title);
}

int WindowQuestions::Choose(const QString &prompt, const QStringList &buttons, int defaultIndex,
                            int escapeIndex, const QString &title)
{
    return m_closed ? escapeIndex : m_desktop.Choose(prompt, buttons, defaultIndex, escapeIndex, title);
}

std::optional<QString> WindowQuestions::AskPassword(const QString &prompt, const QString &title)
{
    if (m_closed)
        return std::nullopt;
    return m_desktop.AskPassword(prompt, title);
}

std::optional<QString> WindowQuestions::AskText(const TextQuestion &question)
{
    if (m_closed)
        return std::nullopt;
    return m_desktop.AskText(question);
}
