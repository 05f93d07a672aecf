#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// KeePass field references, {REF:WANTED@SEARCHIN:TEXT}: the value of field
// WANTED (T title, U user name, P password, A address, N notes, I UUID) of the
// first entry whose field SEARCHIN (the same letters, or O for any other
// field) holds TEXT (letter case not counting), or whose UUID, in hex, is
// TEXT. A referenced value may refer further, up to MaxDepth references deep.
namespace KeePassReferences {

constexpr int MaxDepth = 10;

struct Target {
    // The 16 bytes of the entry's UUID in upper-case hex.
    QString uuid;
    // Title, UserName, Password, URL, Notes and further fields, in file order.
    QList<std::pair<QString, QString>> fields;
};

class Resolver {
public:
    explicit Resolver(const QList<Target> &targets);

    // The text with every reference that finds its target replaced by the
    // target's value; each reference that does not stays as it is and is
    // appended to missing.
    QString Resolve(const QString &text, QStringList &missing) const;

private:
    QString resolve(const QString &text, QStringList &missing, int depth) const;
    const Target *find(QChar searchIn, const QString &text) const;

    const QList<Target> &m_targets;
    QHash<QString, const Target *> m_byUuid;
};

} // namespace KeePassReferences
