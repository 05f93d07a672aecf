#pragma once

#include "entries/PassCol.h"

#include <QList>
#include <QString>

// A data file line that was not loaded, and why. Never holds a password.
struct SkippedLine {
    qsizetype lineNumber = 0;
    QString reason;
    QString site;
};

struct LoadedStore {
    PassCol entries;
    QList<SkippedLine> skipped;
    bool digestChecked = false;
    // No record line could verify a master password: missing, empty or
    // header-only file. Such a store is opened like a first run.
    bool firstRun = false;
};

// Which data file the lines come from: it decides what becomes of them.
enum class SkippedFrom { PlainFile, EncryptedFile };

// One message listing every line that was not loaded and what becomes of
// them; empty when none was.
QString DescribeSkipped(const QList<SkippedLine> &skipped, SkippedFrom from);

// Told before Data.Raw.txt is deleted once its entries are encrypted: the
// plain file's lines that were not loaded exist nowhere else.
QString UnloadedLinesWarning(qsizetype count);
