#include "transfer/CsvImport.h"
#include "transfer/ImportFile.h"

#include <QFile>
#include <QTest>

// Each product's CSV export, read from a small fixture written from its
// documented columns: the records, the items left out, the folders skipped.
class TestCsvLayouts : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void refused_data();
    void refused();
    void separator_data();
    void separator();
    void unknownColumns_data();
    void unknownColumns();
};

// line, site, user name, password, address, notes, one-time password
using Rows = QList<QStringList>;
using Lines = QList<qsizetype>;

namespace {

const QString T = QStringLiteral("JBSWY3DPEHPK3PXP");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Rows rowsOf(const Transfer::ReadResult &read)
{
    Rows rows;
    for (const Transfer::Record &r : read.records)
        rows << QStringList{QString::number(r.line), r.site, r.userName, r.password, r.url,
                            r.notes, r.otp};
    return rows;
}

} // namespace

void TestCsvLayouts::layout_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("product");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Lines>("leftOut");
    QTest::addColumn<int>("folders");

    QTest::newRow("Bitwarden: several addresses, folder, custom fields, a secure note")
            << "bitwarden.csv" << "Bitwarden"
            << Rows{{"2", "Twitter", "me@example.com", "pw1", "https://twitter.com",
                     "URL: https://x.com\nGroup: Social", T},
                    {"3", "Wifi code", "", "", "", "The code is 1234", ""},
                    {"4", "GitLab", "dev", "p\"w", "https://gitlab.example",
                     "two\nlines\nFields: PIN: 77\nGroup: Work/Dev",
                     "otpauth://totp/GitLab:dev?secret=" + T}}
            << Lines{} << 0;
    QTest::newRow("NordPass: folder row skipped, card left out, note kept")
            << "nordpass.csv" << "NordPass"
            << Rows{{"2", "Shop", "buyer", "pw", "https://shop.example",
                     "URL: https://m.shop.example\nGroup: Personal", ""},
                    {"5", "Door", "", "", "", "code 42", ""}}
            << Lines{4} << 1;
    QTest::newRow("Proton Pass: email is the user name when username is empty; several URLs")
            << "protonpass.csv" << "Proton Pass"
            << Rows{{"2", "Proton", "me@proton.me", "pw1", "https://account.proton.me",
                     "URL: https://proton.me/\nGroup: Personal", "otpauth://totp/Proton?secret=" + T},
                    {"3", "Forum", "fan", "pw2", "https://forum.example",
                     "hello\nEmail: me@proton.me\nGroup: Personal", ""}}
            << Lines{4, 5} << 0;
    QTest::newRow("Dashlane credentials.csv: further user names and the OTP secret")
            << "credentials.csv" << "Dashlane"
            << Rows{{"2", "Example", "me@example.com", "pw", "https://example.com",
                     "Username 2: alt@example.com\nGroup: Shopping", T},
                    {"3", "Example", "bob", "pw2", "https://example.com", "a note", ""}}
            << Lines{} << 0;
    QTest::newRow("pass: login, else email; otpauth")
            << "pass.csv" << "pass"
            << Rows{{"2", "Bank", "jdoe", "pw", "https://bank.example",
                     "pin 1234\nEmail: me@example.com\nGroup: Banking",
                     "otpauth://totp/Bank:jdoe?secret=" + T},
                    {"3", "Mailbox", "me@example.com", "pw2", "", "", ""}}
            << Lines{} << 0;
    QTest::newRow("RoboForm: folder, match address and the cells past the header into the notes")
            << "roboform.csv" << "RoboForm"
            << Rows{{"2", "Amazon", "buyer", "pw", "https://www.amazon.com/",
                     "URL: https://www.amazon.com/ap/signin\nGroup: Shopping", ""},
                    {"3", "Bank", "jo", "pw", "https://bank.example/",
                     "Fields: User ID$,txt,jo\nGroup: Finance", ""}}
            << Lines{} << 0;
    QTest::newRow("LastPass: five entities decoded once, secure note without address, card and "
                  "address notes left out")
            << "lastpass.csv" << "LastPass"
            << Rows{{"2", "Shop", "me", "p&w<1", "https://shop.example", "Group: Shopping", ""},
                    {"3", "Server notes", "", "", "",
                     "NoteType:Server\nHostname:db & co\nGroup: Secure Notes", ""},
                    {"5", "A", "u", "&lt;", "https://a.example", "", ""}}
            << Lines{6, 9} << 0;
    QTest::newRow("KeePassXC: TOTP column, the group below the root as in its XML, no second "
                  "Group line, the recycle bin left out")
            << "keepassxc.csv" << "KeePassXC"
            << Rows{{"2", "Forum", "fan", "pw", "https://forum.example", "hi\nGroup: Web",
                     "otpauth://totp/Forum:fan?secret=" + T},
                    {"3", "Blog", "b", "pw", "", "Group: Web", ""},
                    {"4", "Top", "t", "pw", "", "", ""}}
            << Lines{5} << 0;
    QTest::newRow("KeePass 2: quotes and backslashes escaped with a backslash")
            << "keepass2.csv" << "KeePass 2"
            << Rows{{"2", "Quote \"test\"", "user\\name", "p\"w", "https://k.example", "c:\\dir",
                     ""}}
            << Lines{} << 0;
    QTest::newRow("Enpass: label and value pairs, then the note")
            << "enpass.csv" << "Enpass"
            << Rows{{"2", "website.com", "guy", "3\\9q,Fb", "https://guy.example",
                     "note text\nEmail: guy@example.com", ""},
                    {"3", "just a secure note", "", "", "", "super secret content", ""}}
            << Lines{} << 0;
    QTest::newRow("Apple Passwords: the OTPAuth column is the one-time password")
            << "apple.csv" << "Apple Passwords"
            << Rows{{"2", "example.com (me@example.com)", "me@example.com", "pw1",
                     "https://example.com/", "a note",
                     "otpauth://totp/example.com:me%40example.com?secret=" + T
                             + "&algorithm=SHA1&digits=6&period=30"},
                    {"3", "shop.example (buyer)", "buyer", "pw2", "https://shop.example/", "", ""}}
            << Lines{} << 0;
    QTest::newRow("older Safari: no Notes column")
            << "safari.csv" << "Apple Passwords"
            << Rows{{"2", "bank.example (jo)", "jo", "pw", "https://bank.example/", "",
                     "otpauth://totp/Bank:jo?secret=" + T}}
            << Lines{} << 0;
    QTest::newRow("1Password 8: OTPAuth, tags into the notes, an archived item left out")
            << "1password.csv" << "1Password"
            << Rows{{"2", "GitHub", "octocat", "pw1", "https://github.com",
                     "my note\nTags: work,dev", "otpauth://totp/GitHub:octocat?secret=" + T}}
            << Lines{3} << 0;
    QTest::newRow("Proton Pass without the email column: one-time secret, several URLs")
            << "protonpass-noemail.csv" << "Proton Pass"
            << Rows{{"2", "Door", "", "", "", "code 42\nGroup: Personal", ""},
                    {"3", "Proton", "me@proton.me", "pw1", "https://account.proton.me/",
                     "login note\nURL: https://proton.me/\nGroup: Personal",
                     "otpauth://totp/Proton?secret=" + T}}
            << Lines{4} << 0;
    QTest::newRow("NordPass without a type column: folder skipped, card and identity left out")
            << "nordpass-old.csv" << "NordPass"
            << Rows{{"3", "Admin", "admin", "pw", "https://admin.example", "Group: Work", ""},
                    {"4", "Door", "", "", "", "code 42", ""}}
            << Lines{5, 6} << 1;
    QTest::newRow("Chrome: two accounts on one site both read")
            << "chrome.csv" << "browser"
            << Rows{{"2", "Google", "a@example.com", "pw1", "https://accounts.google.com", "", ""},
                    {"3", "Google", "b@example.com", "pw2", "https://accounts.google.com", "work",
                     ""}}
            << Lines{} << 0;
    QTest::newRow("Firefox: no name column")
            << "firefox.csv" << "browser"
            << Rows{{"2", "", "me", "pw1", "https://login.shop.example/path", "", ""}} << Lines{}
            << 0;
}

void TestCsvLayouts::layout()
{
    QFETCH(QString, file);
    QFETCH(QString, product);
    QFETCH(Rows, rows);
    QFETCH(Lines, leftOut);
    QFETCH(int, folders);
    const QByteArray bytes = fixture(file);
    QVERIFY(!bytes.isEmpty());
    const auto read = ImportFile::Read(bytes);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().product, product);
    QCOMPARE(rowsOf(read.value()), rows);
    Lines left;
    for (const Transfer::LeftOut &item : read.value().leftOut)
        left << item.line;
    QCOMPARE(left, leftOut);
    QCOMPARE(read.value().foldersSkipped, folders);
}

void TestCsvLayouts::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("Dashlane's old headerless file names credentials.csv")
            << QByteArray("\"Example\",\"example.com\",\"me\",\"pw\",\"\"\n")
            << "line 1: the header is not one a known export writes";
    QTest::newRow("empty") << QByteArray() << "line 1: the file is empty";
    QTest::newRow("unclosed quote")
            << QByteArray("name,url,username,password\nA,u,n,\"open\n")
            << "line 2: a quoted field starts here and is never closed";
}

void TestCsvLayouts::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const auto read = ImportFile::Read(bytes);
    QVERIFY(!read);
    QVERIFY2(read.error().reason.startsWith(reason), qPrintable(read.error().reason));
    if (reason.contains(u"header"))
        QVERIFY(read.error().reason.contains(u"credentials.csv"));
}

void TestCsvLayouts::separator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Lines>("leftOut");

    QTest::newRow("sep=; first line")
            << "sep=;\r\nname;url;username;password\r\nA;a.example;me;p,w\r\n"
            << Rows{{"3", "A", "me", "p,w", "a.example", "", ""}} << Lines{};
    QTest::newRow("a header that splits by ; only")
            << "\"name\";\"url\";\"username\";\"password\"\nA;a.example;me;pw\n"
            << Rows{{"2", "A", "me", "pw", "a.example", "", ""}} << Lines{};
    QTest::newRow("a header whose last name is quoted over two lines, one line as a label")
            << "name,url,username,password,\"extra\ninfo\"\nA,a.example,me,pw,x\n"
            << Rows{{"3", "A", "me", "pw", "a.example", "extra info: x", ""}} << Lines{};
    QTest::newRow("a row of the wrong width does not block the others")
            << "name,url,username,password\nA,u,n\nB,u,n,p\n"
            << Rows{{"3", "B", "n", "p", "u", "", ""}} << Lines{2};
}

void TestCsvLayouts::separator()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QFETCH(Lines, leftOut);
    const auto read = CsvImport::Read(text);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(rowsOf(read.value()), rows);
    Lines left;
    for (const Transfer::LeftOut &item : read.value().leftOut)
        left << item.line;
    QCOMPARE(left, leftOut);
}


void TestCsvLayouts::unknownColumns_data()
{
    QTest::addColumn<QString>("csv");
    // site, user name, notes, the labels the notes gained joined by "|"
    QTest::addColumn<Rows>("rows");

    QTest::newRow("Bitwarden: a new column kept, favourite and reprompt marks not")
            << "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
               "login_password,login_totp,login_passkey\n"
               ",1,login,Mail,,,1,https://m.example,me,pw,,pk-1\n"
            << Rows{{"Mail", "me", "login_passkey: pk-1", "login_passkey"}};
    QTest::newRow("KeePassXC: tags kept; icon and times not")
            << "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created,Tags\n"
               "Root,Forum,fan,pw,,hi,,3,2024-01-01,2024-01-01,\"a,b\"\n"
            << Rows{{"Forum", "fan", "hi\nTags: a,b", "Tags"}};
    QTest::newRow("KeePassXC: notes that hold their group line already end with it, once")
            << "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created,Tags\n"
               "Root/Web,Forum,fan,pw,,\"Group: Web\nhi\",,3,2024-01-01,2024-01-01,a\n"
            << Rows{{"Forum", "fan", "hi\nTags: a\nGroup: Web", "Tags|Group"}};
    QTest::newRow("Firefox: a form origin other than the address's kept; ids and times not")
            << "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,"
               "timePasswordChanged\n"
               "https://shop.example/login,me,pw,,https://shop.example,{1},1,2,3\n"
               "https://app.example:8443/,you,pw,,https://auth.example,{2},1,2,3\n"
            << Rows{{"", "me", "", ""},
                    {"", "you", "formActionOrigin: https://auth.example", "formActionOrigin"}};
    QTest::newRow("browser: of note and notes, the second is kept")
            << "name,url,username,password,note,notes\nSite,https://s.example,u,pw,first,second\n"
            << Rows{{"Site", "u", "first\nnotes: second", "notes"}};
    QTest::newRow("LastPass: its favourite mark not kept, a new column decoded as the others")
            << "url,username,password,totp,extra,name,grouping,fav,attachnote\n"
               "https://a.example,u,pw,,,A,,1,see &amp; keep\n"
            << Rows{{"A", "u", "attachnote: see & keep", "attachnote"}};
    QTest::newRow("NordPass without a type column: email is the user name, else kept")
            << "name,url,username,password,note,cardholdername,cardnumber,cvc,expirydate,"
               "zipcode,folder,full_name,phone_number,email,address1,address2,city,country,state\n"
               "Shop,https://s.example,,pw,,,,,,,,,,me@example.com,,,,,\n"
               "Bank,https://b.example,jo,pw,,,,,,,,,,jo@example.com,,,,,\n"
            << Rows{{"Shop", "me@example.com", "", ""},
                    {"Bank", "jo", "Email: jo@example.com", "Email"}};
    QTest::newRow("1Password: its favourite mark not kept; a column empty in every row adds "
                  "nothing; a column without a name by its place")
            << "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes,Vault,,Spare\n"
               "GitHub,https://github.com,octocat,pw,,true,false,,n,Work,x,\n"
               "Mail,https://m.example,me,pw,,false,false,,,,,\n"
            << Rows{{"GitHub", "octocat", "n\nVault: Work\nColumn 11: x", "Vault|Column 11"},
                    {"Mail", "me", "", ""}};
    QTest::newRow("Proton Pass: its times not kept, a new column before the group")
            << "type,name,url,username,password,note,totp,createTime,modifyTime,vault,passkey\n"
               "login,Proton,https://p.example,me,pw,,,1700000000,1700000000,Personal,pk\n"
            << Rows{{"Proton", "me", "passkey: pk\nGroup: Personal", "passkey|Group"}};
}

void TestCsvLayouts::unknownColumns()
{
    QFETCH(QString, csv);
    QFETCH(Rows, rows);
    const auto read = ImportFile::Read(csv.toUtf8());
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().leftOut.size(), 0);
    Rows got;
    for (const Transfer::Record &r : read.value().records)
        got << QStringList{r.site, r.userName, r.notes, r.inNotes.join(u'|')};
    QCOMPARE(got, rows);
}

QTEST_APPLESS_MAIN(TestCsvLayouts)
#include "tst_csvlayouts.moc"
