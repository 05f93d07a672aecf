#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What moves in and out of Vaultrine: one entry as another keeper writes it,
// whatever the file's layout.
namespace Transfer {

struct Record {
    QString site;
    QString userName;
    QString password;
    QString url;
    QString notes;
    // An otpauth:// URI or a bare base32 secret.
    QString otp;
    // The file's line on which the record begins, counted from 1.
    qsizetype line = 0;
    // The labels under which the import put values into the notes, having no
    // field for them, for the summary.
    QStringList inNotes = {};

    // Two records are the same entry when all six fields are equal.
    bool SameFields(const Record &other) const
    {
        return site == other.site && userName == other.userName && password == other.password
                && url == other.url && notes == other.notes && otp == other.otp;
    }
};

// An item of the file that is not in the store afterwards, and why.
struct LeftOut {
    qsizetype line = 0;
    QString reason;
};

// What a reader found in a file: the records to import, the items it leaves
// out, and notes for the summary.
struct ReadResult {
    QString product;
    // The file is a keeper's own database rather than an export of it.
    bool database = false;
    QList<Record> records;
    QList<LeftOut> leftOut;
    // Folder rows, which carry nothing to import.
    qsizetype foldersSkipped = 0;
    // Lines of the summary about what reading changed (for instance a
    // password whose entities were decoded).
    QStringList remarks;
};

} // namespace Transfer
