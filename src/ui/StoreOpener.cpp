#include "ui/StoreOpener.h"

#include "platform/PlatformServices.h"
#include "startup/KeyDerivation.h"
#include "store/DataReader.h"
#include "ui/AppTitle.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>

namespace StoreOpener {

namespace {

// Derives a sealed key on a worker thread; the window stays painted and
// takes no input meanwhile.
Result<SealedKey> deriveBusy(const QString &password, const KdfParams &params, QWidget *window)
{
    KeyDerivation derivation;
    std::optional<Result<SealedKey>> result;
    QEventLoop loop;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool wasEnabled = window && window->isEnabled();
    if (wasEnabled)
        window->setEnabled(false);
    derivation.Start(&loop, password, params, [&](Result<SealedKey> key) {
        result.emplace(std::move(key));
        loop.quit();
    });
    if (!result)
        loop.exec();
    if (wasEnabled)
        window->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    return std::move(*result);
}

// The file opened with a password typed for it; WrongPassword when it is not its own.
Result<Opened> withPassword(const StoreFile::Contents &contents, const QString &password,
                            QWidget *window)
{
    if (password.isEmpty())
        return Error{ErrorKind::WrongPassword, QString()};
    if (!contents.sealed) {
        auto loaded = DataReader::LoadEncryptedBytes(contents.bytes, password);
        if (!loaded)
            return loaded.error();
        return Opened{std::move(loaded).value(), StoreKey(password), false};
    }
    auto derived = deriveBusy(password, contents.sealed->header.kdf, window);
    if (!derived)
        return derived.error();
    auto key = std::make_shared<const SealedKey>(std::move(derived).value());
    auto loaded = SealedFile::Open(*contents.sealed, *key);
    if (!loaded)
        return loaded.error();
    return Opened{std::move(loaded).value(), StoreKey(std::move(key)), false};
}

} // namespace

Result<std::optional<Opened>> WithKeyInUse(const StoreFile::Contents &contents,
                                           const StoreKey &inUse)
{
    Result<LoadedStore> loaded = Error{ErrorKind::WrongPassword, QString()};
    if (!contents.sealed && inUse.Format() == StoreFormat::Compatible
        && !inUse.Password().isEmpty())
        loaded = DataReader::LoadEncryptedBytes(contents.bytes, inUse.Password());
    else if (contents.sealed && inUse.Sealed()
             && contents.sealed->header.kdf == inUse.Sealed()->Params())
        loaded = SealedFile::Open(*contents.sealed, *inUse.Sealed());
    if (loaded)
        return std::optional<Opened>(Opened{std::move(loaded).value(), inUse, true});
    if (loaded.error().kind == ErrorKind::WrongPassword)
        return std::optional<Opened>();
    return loaded.error();
}

std::optional<Opened> Open(const StoreFile::Contents &contents, const StoreKey &inUse,
                           const QString &fileName, PlatformServices &platform, QWidget *window)
{
    const auto tell = [&](const QString &text) {
        platform.Ask(text, PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
    };
    auto opened = WithKeyInUse(contents, inUse);
    if (!opened) {
        tell(QStringLiteral("%1 could not be opened.\n\n%2\n\nNothing has been changed.")
                     .arg(fileName, opened.error().reason));
        return std::nullopt;
    }
    if (opened.value())
        return std::move(opened.value());
    const QString prompt =
            QStringLiteral("%1 does not open with the master password in use: it was written "
                           "under another master password or in the other format.\n\n"
                           "Type the master password of %1. Cancel leaves everything as it is.")
                    .arg(fileName);
    for (;;) {
        const auto password = platform.AskPassword(prompt, AppTitle);
        if (!password)
            return std::nullopt;
        auto withOwn = withPassword(contents, *password, window);
        if (withOwn)
            return std::move(withOwn).value();
        if (withOwn.error().kind != ErrorKind::WrongPassword) {
            tell(QStringLiteral("%1 could not be opened.\n\n%2\n\nNothing has been changed.")
                         .arg(fileName, withOwn.error().reason));
            return std::nullopt;
        }
        tell(QStringLiteral("That is not the master password of %1. Type it again, or cancel "
                            "to leave everything as it is.")
                     .arg(fileName));
    }
}

} // namespace StoreOpener
