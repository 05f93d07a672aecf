#include "cli/HealthCheck.h"

#include "cli/BackupFiles.h"
#include "cli/ShellWord.h"
#include "crypto/CompatibleKeyStrength.h"
#include "crypto/PasswordGenerator.h"
#include "crypto/Strength.h"
#include "platform/FileLinks.h"
#include "store/ConflictCopies.h"
#include "store/DataPaths.h"
#include "store/StoredLine.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace HealthCheck {

namespace {

// The permission bits as the octal mode chmod takes.
int octalMode(QFileDevice::Permissions p)
{
    const QFileDevice::Permission bits[9] = {
        QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner,
        QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup,
        QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther,
    };
    int mode = 0;
    for (QFileDevice::Permission bit : bits)
        mode = mode * 2 + (p.testFlag(bit) ? 1 : 0);
    return mode;
}

QString quoted(const QString &site)
{
    return u'"' + site + u'"';
}

// A suggested command ends its finding, so that it can be pasted as it stands.
QString regenerate(const QString &site)
{
    return QStringLiteral("vaultrine-cli edit %1 --generate").arg(ShellWord::Quoted(site));
}

// The names of the fields that older readers see as spaces in places.
QStringList extendedFields(const PassItem &item)
{
    const std::pair<const QString *, QString> fields[4] = {
        {&item.Site, QStringLiteral("site")},
        {&item.UserName, QStringLiteral("user name")},
        {&item.PassWord, QStringLiteral("password")},
        {&item.URL, QStringLiteral("address")},
    };
    QStringList names;
    for (const auto &[value, name] : fields)
        if (StoredLine::NeedsExtension({*value, QString(), QString(), QString()}))
            names << name;
    return names;
}

// "a", "a and b", "a, b and c".
QString namesInProse(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + names.back();
}

} // namespace

QStringList InOrder(QList<Finding> findings)
{
    std::stable_sort(findings.begin(), findings.end(), [](const Finding &a, const Finding &b) {
        return a.severity < b.severity;
    });
    QStringList texts;
    for (const Finding &finding : findings)
        texts << finding.text;
    return texts;
}

QList<Finding> FileFindings(const QString &programDir)
{
    QList<Finding> findings;
    const QString plain = DataPaths::PlainDataFile(programDir);
    const QString encrypted = DataPaths::EncryptedDataFile(programDir);
    const QFileInfo plainInfo(plain);
    if (plainInfo.isFile() && plainInfo.size() > 0) {
        if (QFileInfo::exists(encrypted))
            findings << Finding{Severity::Serious,
                                QStringLiteral("Data.Raw.txt lies beside Data.txt with every "
                                               "password in clear: delete it once Data.txt holds "
                                               "its entries.")};
        else
            findings << Finding{Severity::Serious,
                                QStringLiteral("Data.Raw.txt holds every password in clear: run "
                                               "'vaultrine-cli passwd' to move them into the "
                                               "encrypted store, then delete it.")};
    }
    QStringList files = {plain, encrypted};
    const QDir dir(BackupFiles::DataFolder(programDir));
    for (const QString &name : dir.entryList({QStringLiteral("Data.txt.bak*")}, QDir::Files))
        files << dir.filePath(name);
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        const int mode = octalMode(info.permissions());
        if (mode & 0177)
            findings << Finding{Severity::Serious,
                                QStringLiteral("%1 is open to others (mode %2, wider than 0600); "
                                               "run: chmod 600 %3")
                                        .arg(info.fileName(),
                                             QString::number(mode, 8).rightJustified(4, u'0'),
                                             ShellWord::Quoted(info.absoluteFilePath()))};
    }
    return findings;
}

QList<Finding> ConflictCopyFindings(const QString &programDir, const QString &dirOption)
{
    const QString dataFile = DataPaths::EncryptedDataFile(programDir);
    const auto target = FileLinks::FinalTarget(dataFile);
    QList<Finding> findings;
    for (const QString &copy : ConflictCopies::Find(target ? target.value() : dataFile))
        findings << Finding{Severity::Serious,
                            QStringLiteral("%1 is a copy of the store that a sync tool left when "
                                           "two machines changed it while apart; its entries are "
                                           "not in Data.txt until merged; run: vaultrine-cli "
                                           "%2merge %3")
                                    .arg(QFileInfo(copy).fileName(),
                                         dirOption.isEmpty() ? QString() : dirOption + u' ',
                                         ShellWord::Quoted(copy))};
    return findings;
}

QList<Finding> LineFindings(const QList<SkippedLine> &skipped, const QString &fileName)
{
    const QString remedy = fileName == u"Data.txt"
            ? QStringLiteral("The next change keeps the old file as Data.txt.bak.")
            : QStringLiteral("Correct the line in %1.").arg(fileName);
    QList<Finding> findings;
    for (const SkippedLine &line : skipped) {
        const QString site = line.site.isEmpty() ? QString()
                                                 : QStringLiteral(" (site %1)").arg(quoted(line.site));
        findings << Finding{Severity::Serious,
                            QStringLiteral("Line %1 of %2%3 does not load: %4 %5")
                                    .arg(line.lineNumber)
                                    .arg(fileName, site, line.reason, remedy)};
    }
    return findings;
}

QList<Finding> KeyFindings(const QString &compatiblePassword)
{
    const QString remedy = QStringLiteral("run 'vaultrine-cli passwd' and choose one of letters and "
                                          "digits, or 'vaultrine-cli passwd --sealed'.");
    if (CompatibleKeyStrength::CountingCharacters(compatiblePassword) == 0)
        return {{Severity::Serious,
                 QStringLiteral("The master password protects nothing: none of its characters "
                                "counts for the compatible format, so any password of spaces "
                                "opens Data.txt; ")
                         + remedy}};
    const QString notice = CompatibleKeyStrength::Notice(compatiblePassword);
    if (notice.isEmpty())
        return {};
    return {{Severity::Weakness,
             QStringLiteral("The master password is weaker than it looks: %1 The others count as "
                            "spaces; ")
                             .arg(notice)
                     + remedy}};
}

QList<Finding> HiddenFieldFindings(const PassCol &entries)
{
    QList<Finding> findings;
    for (const auto &item : entries) {
        QStringList hidden;
        if (!item->Notes.isEmpty())
            hidden << QStringLiteral("notes");
        if (!item->Otp.isEmpty())
            hidden << QStringLiteral("one-time password");
        if (hidden.isEmpty())
            continue;
        findings << Finding{Severity::OlderReaders,
                            QStringLiteral("Entry %1: older readers and earlier versions of "
                                           "Vaultrine cannot see its %2, and an earlier version's "
                                           "next save would drop %3; keep this store away from "
                                           "them, or run 'vaultrine-cli passwd --sealed'.")
                                    .arg(quoted(item->Site), namesInProse(hidden),
                                         hidden.size() == 1 ? QStringLiteral("it")
                                                            : QStringLiteral("them"))};
    }
    return findings;
}

QList<Finding> EntryFindings(const PassCol &entries, Readers readers)
{
    QList<Finding> findings;
    const auto add = [&](const QString &text) { findings << Finding{Severity::Entry, text}; };
    QHash<QString, QStringList> sitesByPassword;
    QStringList reusedOrder;
    for (const auto &item : entries) {
        const QStringList extended = readers == Readers::OlderToo ? extendedFields(*item)
                                                                  : QStringList();
        if (!extended.isEmpty())
            findings << Finding{Severity::OlderReaders,
                                QStringLiteral("Entry %1: its %2 %3 characters that older readers "
                                               "see as spaces (Vaultrine keeps them exactly); "
                                               "change them if older readers must read this "
                                               "store.")
                                        .arg(quoted(item->Site), namesInProse(extended),
                                             extended.size() == 1 ? QStringLiteral("holds")
                                                                  : QStringLiteral("hold"))};
        if (item->PassWord.isEmpty()) {
            add(QStringLiteral("Entry %1 has an empty password; give it one with: %2")
                        .arg(quoted(item->Site), regenerate(item->Site)));
            continue;
        }
        if (const Strength::Estimate estimate =
                    Strength::Of(item->PassWord, {item->Site, item->UserName});
            Strength::IsWeak(estimate))
            add(QStringLiteral("Entry %1 has a %2 password (about 2^%3 guesses find it); replace "
                               "it with: %4")
                        .arg(quoted(item->Site), Strength::LevelName(estimate.level),
                             QString::number(std::lround(estimate.bits)), regenerate(item->Site)));
        QStringList &sites = sitesByPassword[item->PassWord];
        if (sites.size() == 1)
            reusedOrder << item->PassWord;
        sites << item->Site;
    }
    for (const QString &password : reusedOrder) {
        const QStringList &sites = sitesByPassword[password];
        QStringList names;
        for (const QString &site : sites)
            names << quoted(site);
        add(QStringLiteral("Entries %1 share one password: give each its own with %2.")
                    .arg(names.join(QStringLiteral(", ")),
                         QStringLiteral("'vaultrine-cli edit SITE --generate'")));
    }
    return findings;
}

} // namespace HealthCheck
