#include "cli/OtherStore.h"

#include "cli/Console.h"
#include "cli/StoreSession.h"
#include "store/DataReader.h"
#include "store/SealedFile.h"

#include <QFileInfo>

namespace OtherStore {

namespace {

const QString NothingChanged = QStringLiteral(" Nothing has been changed.");

// Opens contents with the key in use when it is the file's very key (a sealed
// store with the same salt and limits), which costs no derivation; else with
// the password as typed, if there is one.
Result<LoadedStore> openWithStoreKey(const StoreFile::Contents &contents,
                                     StoreSession &session)
{
    const StoreKey key = session.State().CurrentKey();
    const std::shared_ptr<const SealedKey> &sealedKey = key.Sealed();
    if (contents.sealed && sealedKey && contents.sealed->header.kdf == sealedKey->Params())
        return SealedFile::Open(*contents.sealed, *sealedKey);
    const QString &typed = session.TypedMasterPassword();
    if (typed.isEmpty())
        return Error{ErrorKind::WrongPassword, QString()};
    auto opened = StoreFile::Open(contents, typed);
    if (!opened)
        return opened.error();
    return std::move(opened.value().store);
}

} // namespace

Result<StoreFile::Contents> Read(const QString &path, const QString &dataFile)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Error{ErrorKind::NotFound,
                     QStringLiteral("%1 does not exist.%2").arg(path, NothingChanged)};
    if (!info.isFile())
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 is not a file: give a store file to merge.%2")
                             .arg(path, NothingChanged)};
    if (info.canonicalFilePath() == QFileInfo(dataFile).canonicalFilePath())
        return Error{ErrorKind::Failed,
                     QStringLiteral("%1 is Data.txt itself: give the copy to merge into it.%2")
                             .arg(path, NothingChanged)};
    auto contents = StoreFile::Read(path);
    if (!contents)
        return Error{contents.error().kind,
                     QStringLiteral("%1 is not a store Vaultrine can read: %2%3")
                             .arg(path, contents.error().reason, NothingChanged)};
    if (contents.value().format == StoreFormat::Compatible) {
        const auto holds = DataReader::HoldsRecords(contents.value().bytes);
        if (!holds)
            return Error{holds.error().kind,
                         QStringLiteral("%1 is not a store Vaultrine can read: %2%3")
                                 .arg(path, holds.error().reason, NothingChanged)};
        if (!holds.value())
            return Error{ErrorKind::NotFound,
                         QStringLiteral("%1 holds no entries, so there is nothing to merge; "
                                        "remove it if you do not need it.%2")
                                 .arg(path, NothingChanged)};
    }
    return contents;
}

Result<Opened> Open(const StoreFile::Contents &contents, const QString &name,
                    StoreSession &session, Console &console)
{
    Opened opened;
    opened.format = contents.format;
    auto loaded = openWithStoreKey(contents, session);
    if (!loaded && loaded.error().kind == ErrorKind::WrongPassword) {
        const auto password = console.ReadPassword(QStringLiteral("Master password of %1").arg(name));
        if (!password)
            return password.error();
        auto own = StoreFile::Open(contents, password.value());
        if (!own) {
            if (own.error().kind == ErrorKind::WrongPassword)
                return Error{ErrorKind::WrongPassword,
                             QStringLiteral("%1 opens neither with the master password of "
                                            "Data.txt nor with the password given for it.%2")
                                     .arg(name, NothingChanged)};
            return Error{own.error().kind, own.error().reason + NothingChanged};
        }
        loaded = std::move(own.value().store);
        opened.ownPassword = true;
    }
    if (!loaded)
        return Error{loaded.error().kind,
                     QStringLiteral("%1 cannot be opened: %2%3")
                             .arg(name, loaded.error().reason, NothingChanged)};
    opened.store = std::move(loaded.value());
    return opened;
}

} // namespace OtherStore
