#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The CSV exports Vaultrine reads, one row a product, each recognised by the
// columns its header holds (letter case and surrounding spaces do not count).
// A column name may list alternatives separated by "|".
namespace CsvLayouts {

enum Flag {
    // KeePass 2 escapes a quote inside a quoted field with a backslash.
    BackslashEscapes = 1,
    // LastPass writes &amp; &lt; &gt; &quot; &#39; for five characters.
    HtmlEntities = 2,
    // Enpass: the title, then label and value pairs, then the note.
    LabelValuePairs = 4,
    // Bitwarden puts every address of a login into one field, comma-separated.
    SeveralUrls = 8,
    // LastPass marks a secure note with the address http://sn, and a card's
    // or an identity's note with its NoteType on the first line.
    SecureNoteAddress = 16,
    // KeePassXC's group path begins with the root group's name, which its
    // XML export leaves out of the path.
    GroupBelowRoot = 32,
    // RoboForm writes each further field in a cell of its own past the header.
    ExtraCells = 64,
    // NordPass's older export has no type column: a row's filled columns say
    // whether it is a folder, a note, a card or an identity.
    KindByContent = 128,
};

struct Labelled {
    QString column;
    QString label;
};

struct Layout {
    QString product;
    // Every one of these columns is in the header.
    QStringList signature;
    QString site;
    QString userName;
    QString password;
    QString url;
    QString notes;
    QString otp;
    // The user name when the user-name column is empty; otherwise kept in the
    // notes under its label.
    Labelled spareUserName;
    // The column that says what kind of item a row is (login, note, card...).
    QString type;
    // Columns Vaultrine has no field for, kept in the notes under a label.
    QList<Labelled> labelled;
    // The column that marks an archived item, which is not made a live entry.
    QString archived;
    int flags = 0;
    // Columns that hold nothing of the entry's own: the other keeper's marks,
    // settings and times. Every column neither read nor named here goes into
    // the notes under its header.
    QStringList ignored;
};

// Every layout, the most specific first.
const QList<Layout> &All();

// The label of the group path in the notes, which goes after every other
// labelled value, where the KeePass XML export looks for it.
extern const QString GroupLabel;

// The layout the header belongs to, or none.
const Layout *Recognise(const QStringList &header);

// The names of the products whose exports are read, for messages.
QString ProductNames();

} // namespace CsvLayouts
