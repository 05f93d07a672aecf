#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What a record has no field for goes into its notes as "Label: value", one
// labelled value a line.
namespace NoteLabels {

// Notes being built up. The lines already present are kept in a set, so that
// appending stays as quick with thousands of labelled values as with one.
class Notes {
public:
    explicit Notes(QString text = QString());

    // Appends "label: value" unless the value is empty or the notes already
    // hold that very line (a group path imported before and exported again).
    void Append(const QString &label, const QString &value);

    const QString &Text() const { return m_text; }
    QString Take() { return std::move(m_text); }
    // The labels appended so far, each once, in the order first used.
    const QStringList &Labels() const { return m_labels; }

private:
    void remember(QStringView text);

    QString m_text;
    QSet<QString> m_lines;
    QStringList m_labels;
    QSet<QString> m_labelSet; // m_labels as a set: one lookup per value appended

};

} // namespace NoteLabels
