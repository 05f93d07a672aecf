#pragma once

#include "platform/RecordingPlatform.h"
#include "startup/Login.h"
#include "startup/SharedState.h"
#include "startup/Startup.h"
#include "store/DataReader.h"
#include "ui/Main.h"

#include "TestFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program folder, the recording desktop and the program started over them.
struct GuiFixture {
    QTemporaryDir dir;
    RecordingPlatform platform{dir.path()};
    std::unique_ptr<Startup> app;

    QString plainFile() const { return dir.filePath("Data.Raw.txt"); }
    QString dataFile() const { return dir.filePath("Data.txt"); }

    // Writes an encrypted store with entries given as "site|user|pw|url" lines.
    void writeStore(const QStringList &lines, const QString &key)
    {
        SharedState state(dir.path());
        const LoadedStore loaded = DataReader::LoadPlainLines(lines);
        QVERIFY(state.WriteEncryptedFile(loaded.entries, key).ok());
    }

    void start()
    {
        app = std::make_unique<Startup>(platform);
        app->Run();
    }

    Main &main() { return app->MainWindow(); }
    Login &login() { return app->Dialog(); }
    SharedState &state() { return app->State(); }

    template <typename T = QWidget>
    T *mainChild(const char *name) { return main().findChild<T *>(QString::fromLatin1(name)); }
    template <typename T = QWidget>
    T *loginChild(const char *name) { return login().findChild<T *>(QString::fromLatin1(name)); }

    void typePassword(const QString &password, bool twice)
    {
        loginChild<QLineEdit>("MPwd")->setText(password);
        if (twice)
            loginChild<QLineEdit>("MPwdRepeat")->setText(password);
    }
    // Types an existing master password and presses Start.
    void unlock(const QString &password)
    {
        typePassword(password, false);
        pressStart();
    }
    void pressStart() { QTest::mouseClick(loginChild<QPushButton>("Start"), Qt::LeftButton); }
    void click(const char *button) { QTest::mouseClick(mainChild<QPushButton>(button), Qt::LeftButton); }

    // The sites on disk, read back with the program's own reader.
    QStringList sitesOnDisk(const QString &key) const
    {
        const auto loaded = DataReader::ReadEncryptedFile(dir.filePath("Data.txt"), key);
        QStringList sites;
        if (loaded.ok())
            for (const auto &item : loaded.value().entries)
                sites << item->Site;
        return sites;
    }
    QStringList sitesInMemory()
    {
        QStringList sites;
        for (const auto &item : state().PassData)
            sites << item->Site;
        return sites;
    }
};
