#include "transfer/ImportFile.h"

#include "transfer/CsvImport.h"
#include "transfer/KeePassXmlReader.h"
#include "transfer/TextDecoding.h"

namespace ImportFile {

Result<Transfer::ReadResult> Read(const QByteArray &bytes)
{
    const auto text = TextDecoding::Decode(bytes);
    if (!text)
        return text.error();
    if (KeePassXmlReader::LooksLikeXml(text.value()))
        return KeePassXmlReader::Read(text.value());
    return CsvImport::Read(text.value());
}

} // namespace ImportFile
