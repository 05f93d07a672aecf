// The stored line: decoding any line never fails, and any four fields (text,
// so no lone surrogate halves) come back exactly from their stored line.
#include "store/StoredLine.h"

#include "FuzzInput.h"

#include <QStringList>

namespace {

bool hasLoneSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    const QString text = input.asUtf16();
    StoredLine::ToFields(text);
    StoredLine::ToFields(QString::fromLatin1(input.bytes));

    const QStringList parts = text.split(QChar(0xFFFF));
    if (hasLoneSurrogate(text) || parts.size() != 4)
        return 0;
    const RecordLine::Fields fields{parts[0], parts[1], parts[2], parts[3]};
    const QString stored = StoredLine::FromFields(fields);
    if (StoredLine::Length(fields) != stored.size() || StoredLine::ToFields(stored) != fields)
        __builtin_trap();
    return 0;
}
