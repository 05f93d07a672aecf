#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QJsonObject>
#include <QString>

// The JSON exports Vaultrine reads, each recognised by its shape: Bitwarden's
// unencrypted export (personal or an organization's), Enpass's, and the
// export.data of a 1Password 1PUX archive. Any other JSON is refused as what
// it is.
namespace JsonImport {

bool LooksLikeJson(const QString &text);

Result<Transfer::ReadResult> Read(const QString &text);

// The document's top-level object, or an error with the line of the first
// fault.
Result<QJsonObject> Parse(const QByteArray &utf8);

} // namespace JsonImport
