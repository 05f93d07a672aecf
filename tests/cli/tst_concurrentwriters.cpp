#include "CliRunner.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString Key = QStringLiteral("master key");

} // namespace

// Several real vaultrine-cli writers started at once on one store: every add
// that reports success is in the store afterwards.
class TestConcurrentWriters : public QObject {
    Q_OBJECT
private slots:
    void everyReportedAddIsKept_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("writers");
        QTest::newRow("compatible store") << false << 25 << 4;
        QTest::newRow("sealed store") << true << 3 << 3;
    }

    void everyReportedAddIsKept()
    {
        QFETCH(bool, sealed);
        QFETCH(int, rounds);
        QFETCH(int, writers);
        QTemporaryDir dir;
        QStringList create{"add", "First", "--username", "u"};
        if (!sealed)
            create << "--compatible";
        // A new master password, then the entry's password.
        const CliResult made = runCli(dir.path(), create, (Key + "\nfirst pw\n").toUtf8());
        QVERIFY2(made.status == 0, qPrintable(made.err));

        QSet<QString> reported{"First"};
        int done = 0;
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> running;
            for (int w = 0; w < writers; ++w) {
                const QString site = QStringLiteral("Site %1-%2").arg(round).arg(w);
                auto p = std::make_unique<QProcess>();
                p->setProperty("site", site);
                p->start(QStringLiteral(VAULTRINE_CLI_PATH),
                         {"add", site, "--username", "user", "--dir", dir.path()});
                running.push_back(std::move(p));
            }
            for (auto &p : running) {
                QVERIFY(p->waitForStarted());
                p->write((Key + "\nentry pw\n").toUtf8());
                p->closeWriteChannel();
            }
            for (auto &p : running) {
                QVERIFY(p->waitForFinished(60000));
                if (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) {
                    reported.insert(p->property("site").toString());
                    ++done;
                } else {
                    qWarning("%s", p->readAllStandardError().constData());
                }
            }
        }
        const CliResult listed = runCli(dir.path(), {"list"}, (Key + "\n").toUtf8());
        QCOMPARE(listed.status, 0);
        const QStringList sites = listed.out.split(u'\n', Qt::SkipEmptyParts);
        for (const QString &site : reported)
            QVERIFY2(sites.contains(site), qPrintable(site + " was reported added but is missing"));
        // Writers wait their turn rather than fail.
        QCOMPARE(done, rounds * writers);
    }
};

QTEST_GUILESS_MAIN(TestConcurrentWriters)
#include "tst_concurrentwriters.moc"
