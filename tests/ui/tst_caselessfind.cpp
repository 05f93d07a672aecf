// Find-as-you-type's matching on the collection's UTF-8 finds exactly what
// QString::contains without letter case finds, on plain ASCII, where bytes are
// compared, and on the letters whose folding goes beyond A to Z.
#include "ui/CaselessFind.h"

#include <QTest>

class TestCaselessFind : public QObject {
    Q_OBJECT
private slots:
    void sameAsContains_data();
    void sameAsContains();
};

void TestCaselessFind::sameAsContains_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("field");
    const auto row = [](const char *name, const QString &needle, const QString &field) {
        QTest::newRow(name) << needle << field;
    };
    row("ASCII, other case", "mail", "Example MAIL");
    row("ASCII, absent", "bank", "Example Mail");
    row("at the end", "ail", "Mail");
    row("the whole field", "MAIL", "mail");
    row("longer than the field", "mailbox", "mail");
    row("empty needle", "", "mail");
    row("empty field", "a", "");
    row("both empty", "", "");
    row("punctuation is not folded", "@", "me@example.org");
    row("[ is not {", "[", "{");
    row("ASCII needle in an accented field", "CAF", "Café");
    row("accented needle, other case", "CAFÉ", "café");
    row("accented needle in an ASCII field", "é", "e");
    row("the Kelvin sign against k", "k", "\u212Aelvin");
    row("k against the Kelvin sign", "\u212A", "kelvin");
    row("sharp s against ss", "ss", "Straße");
    row("long s against s", "s", "\u017F");
    row("dotless i against I", "I", "\u0131");
    row("Greek final sigma", "Σ", "ς");
    row("a character beyond 16 bits", "\U0001F511", "key \U0001F511");
}

void TestCaselessFind::sameAsContains()
{
    QFETCH(QString, needle);
    QFETCH(QString, field);
    const QByteArray utf8 = field.toUtf8();
    QCOMPARE(CaselessFind(needle).In(QUtf8StringView(utf8)), field.contains(needle, Qt::CaseInsensitive));
}

QTEST_APPLESS_MAIN(TestCaselessFind)
#include "tst_caselessfind.moc"
