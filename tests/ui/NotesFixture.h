#pragma once

#include "ui/GuiFixture.h"

#include "crypto/Totp.h"
#include "store/StoreFile.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>

// Three entries, one with notes and RFC 6238's secret, one with neither, one
// with a bare secret, shown unlocked with the clock held at a fixed moment.
namespace NotesSample {

const QString Key = "key";
// RFC 6238's SHA-1 secret; at 1111111111 its eight-digit code is 14050471.
const QString RfcOtp = "otpauth://totp/Alpha:ann?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";
const qint64 RfcTime = 1111111111;
const QString RfcCode = "14050471";
const QString BareOtp = "JBSWY3DPEHPK3PXP";
const QString AlphaNotes = QString::fromUtf8("first line\r\nsecond\u00a0line\n\n  indented");

inline QString clipboardText() { return QApplication::clipboard()->text(); }

inline QString codeOf(const QString &otp, qint64 at) { return Totp::Parse(otp).value().CodeAt(at); }

} // namespace NotesSample

class NotesFixture : public QObject {
protected:
    std::unique_ptr<GuiFixture> f;
    // What the window's clock says, in milliseconds.
    qint64 m_now = 0;

    void startWindow()
    {
        using namespace NotesSample;
        QApplication::clipboard()->clear();
        f = std::make_unique<GuiFixture>();
        PassCol col;
        col.Add(PassItem{"Alpha", "ann", "pa", "alpha.example", {}, AlphaNotes, RfcOtp});
        col.Add(PassItem{"Beta", "ben", "pb", "beta.example", {}, {}, {}});
        col.Add(PassItem{"Gamma", "gil", "pg", "gamma.example", {}, "recovery: orange kettle",
                         BareOtp});
        QVERIFY(SharedState(f->dir.path()).WriteEncryptedFile(col, Key).ok());
        f->start();
        f->unlock(Key);
        m_now = RfcTime * 1000;
        main().SetClock([this] { return m_now; });
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        list()->setFocus();
    }
    void stopWindow()
    {
        f.reset();
        QApplication::clipboard()->clear();
    }

    Main &main() { return f->main(); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    QPlainTextEdit *notes(const char *name) { return f->mainChild<QPlainTextEdit>(name); }
    QString label(const char *name) { return f->mainChild<QLabel>(name)->text(); }
    QString status() { return label("Status"); }
    QTimer *timer() { return f->mainChild<QTimer>("CodeTimer"); }
    void selectSite(const QString &site)
    {
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            if (list()->model()->index(r, 0).data().toString() == site)
                list()->setCurrentIndex(list()->model()->index(r, 0));
        QCOMPARE(label("Site"), site);
    }
    PassCol onDisk()
    {
        const auto opened = StoreFile::Open(f->dataFile(), NotesSample::Key);
        return opened.ok() ? opened.value().store.entries : PassCol();
    }
};
