#pragma once

#include "transfer/Record.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What a record has no field for goes into its notes as "Label: value", one
// labelled value a line; the group path goes last, as "Group: PATH", where an
// export as KeePass XML looks for it.
namespace NoteLabels {

// Notes being built up. The lines already present are kept in a set, so that
// appending stays as quick with thousands of labelled values as with one.
class Notes {
public:
    explicit Notes(QString text = QString());

    // Appends "label: value" unless the value is empty or the notes already
    // hold that very line. A value without a name of its own is a "Field".
    void Append(const QString &label, const QString &value);
    // The group path, written after everything appended, whenever it is set.
    void SetGroup(const QString &path) { m_group = path; }

    // The text, its group line last, and the labels used, into the record.
    void MoveInto(Transfer::Record &r);

private:
    void remember(QStringView text);
    void note(const QString &label);

    QString m_text;
    QString m_group;
    QSet<QString> m_lines;
    // The labels used, each once, in the order first used; and as a set.
    QStringList m_labels;
    QSet<QString> m_labelSet;
};

} // namespace NoteLabels
