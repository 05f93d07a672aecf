#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QJsonObject>

// Bitwarden's unencrypted JSON export, a person's or an organization's.
// Logins and secure notes become records: the first address of a login is
// its address, further ones go into the notes under "URL"; custom fields
// (text, hidden, boolean, and linked ones, which name the field they stand
// for) go into the notes under their names; the folder, or an organization's
// collections, is the group. Cards, identities, SSH keys, passkeys, attachments
// and password history are listed as left out, and so is anything in the trash.
// An encrypted export is refused with how to make one that can be read.
namespace BitwardenJson {

Result<Transfer::ReadResult> Read(const QJsonObject &root);

} // namespace BitwardenJson
