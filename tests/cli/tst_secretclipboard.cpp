/*
 * Checks that SecretClipboard::Copy puts the secret on the clipboard with its hint type set to
 * "secret", and that ClearAfter empties the clipboard at the end of its wait only if it still
 * holds that secret. A single-shot timer reads the clipboard partway through the wait and, in one
 * data row, replaces its text as a user would.
 */
#include "cli/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

// The clipboard helper's copy, in-process on the offscreen platform.
class TestSecretClipboard : public QObject {
    Q_OBJECT
private slots:
    void copiesMarkedAndClears_data();
    void copiesMarkedAndClears();
};

void TestSecretClipboard::copiesMarkedAndClears_data()
{
    QTest::addColumn<QString>("copiedMeanwhile"); // what the user copies during the wait
    QTest::addColumn<QString>("after");

    // An empty copiedMeanwhile leaves the secret in place, so the clipboard should end with empty
    // text.
    QTest::newRow("still ours: cleared") << QString() << QString();
    QTest::newRow("replaced meanwhile: left alone") << "something else" << "something else";
}

void TestSecretClipboard::copiesMarkedAndClears()
{
    QFETCH(QString, copiedMeanwhile);
    QFETCH(QString, after);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    const QString secret = "s3cret|pw";

    QString seenText;
    QByteArray seenHint;
    // The checks after ClearAfter rely on it running the event loop through its 200 ms wait, so
    // this 50 ms timer fires inside that wait, after Copy and before the clear.
    QTimer::singleShot(50ms, [&] {
        const QMimeData *data = clipboard->mimeData();
        seenText = data->text();
        seenHint = data->data(SecretClipboard::HintType);
        if (!copiedMeanwhile.isEmpty())
            clipboard->setText(copiedMeanwhile);
    });
    SecretClipboard::Copy(*clipboard, secret);
    SecretClipboard::ClearAfter(*clipboard, secret, 200ms);

    QCOMPARE(seenText, secret);
    QCOMPARE(seenHint, QByteArray("secret"));
    QCOMPARE(clipboard->text(), after);
}

QTEST_MAIN(TestSecretClipboard)
#include "tst_secretclipboard.moc"
