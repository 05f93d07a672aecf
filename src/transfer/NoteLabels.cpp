#include "transfer/NoteLabels.h"

#include <QStringList>

namespace NoteLabels {

void Append(QString &notes, const QString &label, const QString &value)
{
    if (value.isEmpty())
        return;
    const QString line = label + QStringLiteral(": ") + value;
    if (notes.split(u'\n').contains(line))
        return;
    if (!notes.isEmpty())
        notes += u'\n';
    notes += line;
}

} // namespace NoteLabels
