#pragma once

#include <QString>

// What a record has no field for goes into its notes as "Label: value", one
// labelled value a line.
namespace NoteLabels {

// Appends "label: value" unless the value is empty or the notes already hold
// that very line (a group path imported before and exported again).
void Append(QString &notes, const QString &label, const QString &value);

} // namespace NoteLabels
