#pragma once

#include <QByteArray>
#include <QString>
#include <QUtf8StringView>

// Looks for a text in the collection's UTF-8 fields, letter case ignored,
// finding exactly what QString::contains with Qt::CaseInsensitive finds,
// without making a QString of every field: where the text and the field are
// both plain ASCII, whose case folding is A-Z to a-z alone, their bytes are
// compared in place; anything else is compared as text.
class CaselessFind {
public:
    explicit CaselessFind(const QString &needle);

    bool In(QUtf8StringView field) const;

private:
    QString m_needle;
    // The needle in lower case when it is plain ASCII; empty otherwise.
    QByteArray m_ascii;
};
