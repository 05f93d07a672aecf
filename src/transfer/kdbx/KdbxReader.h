#pragma once

#include "Result.h"
#include "crypto/SecretBytes.h"
#include "transfer/Record.h"
#include "transfer/kdbx/KdbxHeader.h"

#include <QByteArray>

// A KeePass 2 database (KDBX 3.1 or 4) read whole: its key derived, its
// blocks checked, its content decrypted and decompressed, its protected
// values revealed, and its XML read as a KeePass XML export is. Every
// decrypted byte stays in wiped memory until the entries are taken from it.
// A wrong password or key file is an error of kind WrongPassword; a damaged
// file one of kind NotADataFile that says where.
namespace Kdbx {

// header is ReadHeader(file); compositeKey is CompositeKey(...).
Result<Transfer::ReadResult> Read(const QByteArray &file, const Header &header,
                                  const SecretBytes &compositeKey);

} // namespace Kdbx
