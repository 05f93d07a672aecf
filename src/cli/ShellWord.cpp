#include "cli/ShellWord.h"

namespace ShellWord {

QString Quoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace ShellWord
