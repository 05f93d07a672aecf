#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QJsonObject>

// Enpass's JSON export: each item with its title, note and a list of typed
// fields. The first user name (or, without one, e-mail), password, address and
// one-time code fill the entry's fields; every other field with a value goes
// into the notes under its label, and the folder path is the group. Fields the
// user deleted are not read. Cards and identities are listed as left out, and
// so are archived and trashed items and attached files.
namespace EnpassJson {

Result<Transfer::ReadResult> Read(const QJsonObject &root);

} // namespace EnpassJson
