/*
 * Tells the two Data.txt formats apart by the sealed magic at the start, read past any byte-order
 * mark, and names them for reports.
 */
#include "store/StoreFormat.h"

#include "store/DataFileText.h"
#include "store/SealedHeader.h"

StoreFormat DetectFormat(QByteArrayView bytes)
{
    return DataFileText::WithoutBom(bytes).startsWith(SealedHeader::Magic) ? StoreFormat::Sealed
                                                                           : StoreFormat::Compatible;
}

QString FormatName(StoreFormat format)
{
    return format == StoreFormat::Sealed ? QStringLiteral("sealed") : QStringLiteral("compatible");
}
