#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>

// Zoho Vault's CSV export ("Zoho Vault Format CSV"): a header with the
// columns "Password Name" (older: "Secret Name"), "Password URL" (or "Secret
// URL"), "Notes", "SecretData" and "CustomData", among others. SecretData
// and CustomData hold a secret's fields a line each, "Name:value": the user
// name and password fill the entry's fields, the rest go into the notes under
// their names; the chamber or folder is the group.
namespace ZohoVaultCsv {

// Whether the text's header is Zoho Vault's.
bool Recognises(const QString &text);

Result<Transfer::ReadResult> Read(const QString &text);

} // namespace ZohoVaultCsv
