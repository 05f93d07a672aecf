#include "transfer/ImportFile.h"

#include "transfer/CsvImport.h"
#include "transfer/HeaderlessCsv.h"
#include "transfer/JsonImport.h"
#include "transfer/KeePassXmlReader.h"
#include "transfer/OnePux.h"
#include "transfer/TextDecoding.h"
#include "transfer/ZipArchive.h"
#include "transfer/ZohoVaultCsv.h"

namespace ImportFile {

Result<Transfer::ReadResult> Read(const QByteArray &bytes, const QString &layout)
{
    if (layout.isEmpty() && ZipArchive::LooksLikeZip(bytes))
        return OnePux::Read(bytes);
    const auto text = TextDecoding::Decode(bytes);
    if (!text)
        return text.error();
    if (!layout.isEmpty()) {
        // Read as CSV rows, such a file would become entries of its markup.
        const bool xml = KeePassXmlReader::LooksLikeXml(text.value());
        if (xml || JsonImport::LooksLikeJson(text.value()))
            return Error{ErrorKind::NotADataFile,
                         QStringLiteral("the file is %1, not a CSV file without a header: import "
                                        "it without --format.")
                                 .arg(xml ? QStringLiteral("XML") : QStringLiteral("JSON"))};
        return HeaderlessCsv::Read(text.value(), layout);
    }
    if (KeePassXmlReader::LooksLikeXml(text.value()))
        return KeePassXmlReader::Read(text.value());
    if (JsonImport::LooksLikeJson(text.value()))
        return JsonImport::Read(text.value());
    if (ZohoVaultCsv::Recognises(text.value()))
        return ZohoVaultCsv::Read(text.value());
    return CsvImport::Read(text.value());
}

} // namespace ImportFile
