#pragma once

#include "startup/SharedState.h"
#include "store/DataReader.h"
#include "store/StoreFile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs the real vaultrine-cli on a folder, with standard input written to it,
// and reads back the store it leaves.
struct CliResult {
    int status = -1;
    QString out;
    QString err;
};

inline CliResult runCli(const QString &dir, QStringList args, const QByteArray &input,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    if (!args.contains(QStringLiteral("--dir")) && !args.contains(QStringLiteral("-d")))
        args << QStringLiteral("--dir") << dir;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VAULTRINE_CLI_PATH), args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Each entry as site, user name, password and address joined by tabs.
inline QStringList entryLines(const PassCol &entries)
{
    QStringList out;
    for (const auto &item : entries)
        out << QStringList{item->Site, item->UserName, item->PassWord, item->URL}.join(u'\t');
    return out;
}

// The store's entries, in either format.
inline QStringList storedEntries(const QString &dir, const QString &key)
{
    const auto opened = StoreFile::Open(dir + QStringLiteral("/Data.txt"), key);
    return opened ? entryLines(opened.value().store.entries)
                  : QStringList{QStringLiteral("<unreadable>")};
}

// The store's entries, each as its six fields: site, user name, password,
// address, notes and one-time password.
inline QList<QStringList> storedFields(const QString &dir, const QString &key)
{
    const auto opened = StoreFile::Open(dir + QStringLiteral("/Data.txt"), key);
    if (!opened)
        return {{QStringLiteral("<unreadable>")}};
    QList<QStringList> out;
    for (const auto &e : opened.value().store.entries)
        out << QStringList{e->Site, e->UserName, e->PassWord, e->URL, e->Notes, e->Otp};
    return out;
}

inline StoreFormat storedFormat(const QString &dir)
{
    const auto read = StoreFile::Read(dir + QStringLiteral("/Data.txt"));
    return read ? read.value().format : StoreFormat::Compatible;
}

inline bool writeStore(const QString &dir, const QStringList &lines, const QString &key)
{
    PassCol col;
    for (const QString &line : lines) {
        const QStringList f = line.split(u'\t');
        col.Add(f.value(0), f.value(1), f.value(2), f.value(3));
    }
    SharedState state(dir);
    return state.WriteEncryptedFile(col, key).ok();
}
