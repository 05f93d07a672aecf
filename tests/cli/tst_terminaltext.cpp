#include "cli/TerminalText.h"

#include <QTest>

class TestTerminalText : public QObject {
    Q_OBJECT
private slots:
    void escaped_data();
    void escaped();
};

void TestTerminalText::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The backslash is not escaped, so output that is escaped again is not doubled.
    QTest::newRow("plain text and the backslash stay")
            << QStringLiteral("a\\b \"c\" ~!") << QStringLiteral("a\\b \"c\" ~!");
    QTest::newRow("an escape sequence") << QStringLiteral("x\x1b[2Jy") << QStringLiteral("x\\x1B[2Jy");
    QTest::newRow("NUL, tab, LF, CR") << QString::fromUtf16(u"\u0000\t\n\r", 4)
                                      << QStringLiteral("\\x00\\x09\\x0A\\x0D");
    QTest::newRow("last C0 and the space after it")
            << QStringLiteral("\x1f ") << QStringLiteral("\\x1F ");
    QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\\x7F");
    // U+0080 to U+009F is the C1 range; U+009B is the single-character CSI, which terminals can
    // act on like ESC [.
    QTest::newRow("C1: first, CSI, last")
            << QStringLiteral("\u0080\u009b\u009f") << QStringLiteral("\\x80\\x9B\\x9F");
    QTest::newRow("Latin-1 after C1 stays") << QStringLiteral("\u00a0é") << QStringLiteral("\u00a0é");
    QTest::newRow("bidi embeddings and overrides")
            << QStringLiteral("\u202a\u202b\u202c\u202d\u202e")
            << QStringLiteral("\\u{202A}\\u{202B}\\u{202C}\\u{202D}\\u{202E}");
    QTest::newRow("bidi isolates") << QStringLiteral("\u2066\u2067\u2068\u2069")
                                   << QStringLiteral("\\u{2066}\\u{2067}\\u{2068}\\u{2069}");
    // U+2029, U+202F, U+2065 and U+206A sit just outside U+202A–U+202E and U+2066–U+2069, pinning
    // both ends of both ranges; U+200F shows a directional mark outside them stays too.
    QTest::newRow("neighbours of the bidi ranges stay")
            << QStringLiteral("\u2029\u202f\u2065\u206a\u200f")
            << QStringLiteral("\u2029\u202f\u2065\u206a\u200f");
    // Unescaped, the override would make the end of the name display reversed; escaped, it shows
    // openly.
    QTest::newRow("a name that reads backwards")
            << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoice\\u{202E}fdp.exe");
    QTest::newRow("other scripts and emoji stay")
            << QStringLiteral("Пароль 密码 🔑") << QStringLiteral("Пароль 密码 🔑");
    // Since backslashes pass through, text already in escape form is a fixed point of Escaped.
    QTest::newRow("escaped text again is unchanged")
            << QStringLiteral("x\\x1B[2Jy\\u{202E}") << QStringLiteral("x\\x1B[2Jy\\u{202E}");
}

void TestTerminalText::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(TerminalText::Escaped(text), shown);
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
