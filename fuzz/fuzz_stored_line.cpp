// The stored line: decoding any line never fails, any four fields (text, so
// no lone surrogate halves) come back exactly from their stored line, and the
// writers' line, built from an entry's UTF-8 in place, is the item's line.
#include "store/StoredLine.h"
#include "store/StoredLineBytes.h"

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
    if (parts.size() == 4 || parts.size() == 6) {
        PassCol entries;
        const bool notes = parts.size() == 6;
        if (!entries.Add(PassItem{parts[0], parts[1], parts[2], parts[3], {},
                                  notes ? parts[4] : QString(), notes ? parts[5] : QString()}))
            __builtin_trap();
        const QString line = StoredLine::FromItem(*entries.Item(1).value());
        QByteArray bytes;
        const bool taken = StoredLine::Fill(bytes, entries.At(1), StoreFormat::Compatible);
        if (StoredLine::Length(entries.At(1)) != line.size()
            || taken != (line.size() <= StoredLine::MaxLength)
            || (taken && bytes != line.toLatin1()))
            __builtin_trap();
    }
    if (hasLoneSurrogate(text) || parts.size() != 4)
        return 0;
    const RecordLine::Fields fields{parts[0], parts[1], parts[2], parts[3]};
    const QString stored = StoredLine::FromFields(fields);
    if (StoredLine::Length(fields) != stored.size() || StoredLine::ToFields(stored) != fields)
        __builtin_trap();
    return 0;
}
