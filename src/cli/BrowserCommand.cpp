#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/Console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// browser install|uninstall|status: the native-messaging manifests through
// which Firefox, Chromium and Chrome start Vaultrine's browser host. The
// extension asks for the host by the name below, so a manifest of that name
// written by another program (KeePassXC's) is in the same place.
namespace Commands {

namespace {

const QString HostName = QStringLiteral("org.keepassxc.keepassxc_browser");
const QString HostProgram = QStringLiteral("vaultrine-browser-host");
// The extension's id in Firefox, and its ids in the Chrome and Edge stores.
const QString FirefoxId = QStringLiteral("keepassxc-browser@keepassxc.org");
const QStringList ChromiumOrigins = {
        QStringLiteral("chrome-extension://oboonakemofpalcgghocfoadofidjkkk/"),
        QStringLiteral("chrome-extension://pdffhmdngciaglkoonimfcmckehcpafo/"),
};

struct Browser {
    QString name;
    QString folder;  // below HOME
    bool firefox;
};

const QList<Browser> &browsers()
{
    static const QList<Browser> all = {
            {QStringLiteral("Firefox"), QStringLiteral(".mozilla/native-messaging-hosts"), true},
            {QStringLiteral("Chromium"), QStringLiteral(".config/chromium/NativeMessagingHosts"), false},
            {QStringLiteral("Chrome"), QStringLiteral(".config/google-chrome/NativeMessagingHosts"), false},
    };
    return all;
}

QString manifestPath(const Browser &browser)
{
    return QDir(QDir::homePath()).filePath(browser.folder + u'/' + HostName + QStringLiteral(".json"));
}

QString hostPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(HostProgram);
}

// What a manifest in place starts: nothing when there is none; its program's
// path, or a description when it names none.
struct Found {
    bool exists = false;
    bool ours = false;
    QString program;
};

Found inspect(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {true, false, QStringLiteral("(unreadable: %1)").arg(file.errorString())};
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    const QString program = manifest.value(QStringLiteral("path")).toString();
    if (program.isEmpty())
        return {true, false, QStringLiteral("(no program named)")};
    // A manifest of an earlier install from another folder is Vaultrine's too.
    return {true, QFileInfo(program).fileName() == HostProgram, program};
}

QByteArray manifest(const Browser &browser)
{
    QJsonObject object{
            {QStringLiteral("name"), HostName},
            {QStringLiteral("description"), QStringLiteral("Vaultrine fills logins in the browser")},
            {QStringLiteral("path"), hostPath()},
            {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    if (browser.firefox)
        object.insert(QStringLiteral("allowed_extensions"), QJsonArray{FirefoxId});
    else
        object.insert(QStringLiteral("allowed_origins"), QJsonArray::fromStringList(ChromiumOrigins));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool write(const Browser &browser, Console &console)
{
    const QString path = manifestPath(browser);
    if (!QDir().mkpath(QFileInfo(path).path())) {
        console.Err(QStringLiteral("%1: the folder %2 cannot be made; check its parent's permissions.")
                            .arg(browser.name, QFileInfo(path).path()));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(manifest(browser)) < 0
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                | QFileDevice::ReadGroup | QFileDevice::ReadOther)
        || !file.commit()) {
        console.Err(QStringLiteral("%1: %2 cannot be written: %3.").arg(browser.name, path, file.errorString()));
        return false;
    }
    return true;
}

int install(bool replace, Console &console)
{
    const QString host = hostPath();
    if (!QFileInfo(host).isExecutable()) {
        console.Err(QStringLiteral("The browser host %1 is missing: it belongs beside vaultrine-cli, "
                                   "in %2; install the two together (scripts/run does).")
                            .arg(HostProgram, QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
        return 1;
    }
    int status = 0;
    for (const Browser &browser : browsers()) {
        const QString path = manifestPath(browser);
        const Found found = inspect(path);
        if (found.exists && !found.ours && !replace) {
            console.Err(QStringLiteral(
                    "%1: left %2 as it is: it starts another program, %3 (KeePassXC's, most likely). "
                    "The extension reaches one program only; to fill from Vaultrine instead, run "
                    "'vaultrine-cli browser install --replace'.")
                                .arg(browser.name, path, found.program));
            status = 1;
            continue;
        }
        if (!write(browser, console)) {
            status = 1;
            continue;
        }
        console.Out(found.exists && !found.ours
                            ? QStringLiteral("%1: %2 now starts Vaultrine (it started %3).")
                                      .arg(browser.name, path, found.program)
                            : QStringLiteral("%1: installed %2.").arg(browser.name, path));
    }
    return status;
}

int uninstall(Console &console)
{
    int status = 0;
    for (const Browser &browser : browsers()) {
        const QString path = manifestPath(browser);
        const Found found = inspect(path);
        if (!found.exists) {
            console.Out(QStringLiteral("%1: nothing installed.").arg(browser.name));
        } else if (!found.ours) {
            console.Out(QStringLiteral("%1: left %2, which starts another program, %3.")
                                .arg(browser.name, path, found.program));
        } else if (QFile::remove(path)) {
            console.Out(QStringLiteral("%1: removed %2.").arg(browser.name, path));
        } else {
            console.Err(QStringLiteral("%1: %2 cannot be removed; check the folder's permissions.")
                                .arg(browser.name, path));
            status = 1;
        }
    }
    return status;
}

int status(Console &console)
{
    for (const Browser &browser : browsers()) {
        const QString path = manifestPath(browser);
        const Found found = inspect(path);
        if (!found.exists)
            console.Out(QStringLiteral("%1: none (%2).").arg(browser.name, path));
        else if (found.ours)
            console.Out(QStringLiteral("%1: Vaultrine's, %2 starts %3.").arg(browser.name, path, found.program));
        else
            console.Out(QStringLiteral("%1: another program's, %2 starts %3.")
                                .arg(browser.name, path, found.program));
    }
    return 0;
}

} // namespace

int Browser(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("browser"), QStringLiteral("install|uninstall|status"),
                     QStringLiteral("Lets the KeePassXC-Browser extension fill logins from Vaultrine "
                                    "in Firefox, Chromium and Chrome: install writes the browsers' "
                                    "native-messaging manifests, which start the browser host beside "
                                    "this program; uninstall removes Vaultrine's; status says what "
                                    "is installed where."));
    args.AddFlag(QStringLiteral("replace"),
                 QStringLiteral("With install: replace a manifest that starts another program."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const QString action = args.Positional(0);
    const bool replace = args.IsSet(QStringLiteral("replace"));
    if (replace && action != QStringLiteral("install"))
        return UsageError(console, QStringLiteral("browser"), QStringLiteral("--replace goes with install only."));
    if (action == QStringLiteral("install"))
        return install(replace, console);
    if (action == QStringLiteral("uninstall"))
        return uninstall(console);
    if (action == QStringLiteral("status"))
        return status(console);
    return UsageError(console, QStringLiteral("browser"),
                      QStringLiteral("'%1' is none of install, uninstall and status.").arg(action));
}

} // namespace Commands
