#include "transfer/NoteLabels.h"

namespace NoteLabels {

namespace {

const QString GroupLabel = QStringLiteral("Group");

// Removes one whole line equal to line from text, with its line break.
void removeLine(QString &text, const QString &line)
{
    for (qsizetype at = text.indexOf(line); at >= 0; at = text.indexOf(line, at + 1)) {
        const qsizetype end = at + line.size();
        const bool starts = at == 0 || text.at(at - 1) == u'\n';
        const bool ends = end == text.size() || text.at(end) == u'\n';
        if (!starts || !ends)
            continue;
        if (end < text.size())
            text.remove(at, line.size() + 1);
        else
            text.remove(at == 0 ? 0 : at - 1, at == 0 ? line.size() : line.size() + 1);
        return;
    }
}

} // namespace

Notes::Notes(QString text) : m_text(std::move(text))
{
    remember(m_text);
}

void Notes::Append(const QString &label, const QString &value)
{
    if (value.isEmpty())
        return;
    const QString name = label.isEmpty() ? QStringLiteral("Field") : label;
    const QString line = name + QStringLiteral(": ") + value;
    if (m_lines.contains(line))
        return;
    if (!m_text.isEmpty())
        m_text += u'\n';
    m_text += line;
    remember(line);
    note(name);
}

void Notes::MoveInto(Transfer::Record &r)
{
    if (!m_group.isEmpty()) {
        // A group line the notes hold already (imported before, exported
        // again) moves to the end rather than stand twice.
        const QString line = GroupLabel + QStringLiteral(": ") + m_group;
        if (m_lines.contains(line))
            removeLine(m_text, line);
        if (!m_text.isEmpty())
            m_text += u'\n';
        m_text += line;
        note(GroupLabel);
    }
    r.inNotes = m_labels;
    r.notes = std::move(m_text);
}

void Notes::remember(QStringView text)
{
    for (const QStringView line : text.tokenize(u'\n'))
        m_lines.insert(line.toString());
}

void Notes::note(const QString &label)
{
    if (!m_labelSet.contains(label)) {
        m_labelSet.insert(label);
        m_labels << label;
    }
}

} // namespace NoteLabels
