#include "transfer/NoteLabels.h"

namespace NoteLabels {

Notes::Notes(QString text) : m_text(std::move(text))
{
    remember(m_text);
}

void Notes::Append(const QString &label, const QString &value)
{
    if (value.isEmpty())
        return;
    const QString line = label + QStringLiteral(": ") + value;
    if (m_lines.contains(line))
        return;
    if (!m_text.isEmpty())
        m_text += u'\n';
    m_text += line;
    remember(line);
    if (!m_labelSet.contains(label)) {
        m_labelSet.insert(label);
        m_labels << label;
    }
}

void Notes::remember(QStringView text)
{
    for (const QStringView line : text.tokenize(u'\n'))
        m_lines.insert(line.toString());
}

} // namespace NoteLabels
