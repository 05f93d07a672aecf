#pragma once

#include "Result.h"
#include "transfer/Record.h"
#include "transfer/ZipArchive.h"

#include <QByteArray>
#include <QJsonObject>

// 1Password's unencrypted export (.1pux): a ZIP archive whose export.data is
// JSON, accounts holding vaults holding items. Logins, passwords and secure
// notes become records, and so do the other categories that hold a login
// (servers, databases, routers and the like): the title, the user name and
// password of the login fields, the first address (further ones go into the
// notes under "URL"), the notes, and the first one-time password of the
// sections; every other field goes into the notes under its title, and the
// vault is the group. Archived and trashed items are never made live entries;
// they are listed as left out, as are documents, attached files, cards,
// identities, SSH keys and password history.
namespace OnePux {

Result<Transfer::ReadResult> Read(const QByteArray &archive,
                                  const ZipArchive::Limits &limits = {});

// The records of export.data, already read as JSON.
Result<Transfer::ReadResult> FromData(const QJsonObject &root);

} // namespace OnePux
