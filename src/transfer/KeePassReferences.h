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
// TEXT. A referenced value may refer further, however deep.
//
// Each field is resolved once and its value kept, so the work grows with the
// text resolved, not with the number of paths through the references; and
// the text resolved is bounded, because a few fields that each repeat the
// one before several times would otherwise resolve to gigabytes.
namespace KeePassReferences {

// The most text, in bytes of memory, that resolving the references of a file
// may add to it, all its fields together. Real references name a user name or
// a password: this is thousands of times what a large database needs.
constexpr qsizetype MaxResolvedBytes = qsizetype(16) * 1024 * 1024;

struct Target {
    // The 16 bytes of the entry's UUID in upper-case hex.
    QString uuid;
    // Title, UserName, Password, URL, Notes and further fields, in file order.
    QList<std::pair<QString, QString>> fields;
};

// Why a reference stays as text.
enum class Unresolvable {
    // No entry of the file is the one it names.
    Missing,
    // Following it leads back to the field it is in.
    Cycle,
    // Resolving the field would take the file past MaxResolvedBytes; every
    // reference of the field stays as text.
    TooLong,
};

struct Problem {
    Unresolvable why;
    // The reference as the file writes it; for TooLong, empty.
    QString reference;
};

struct Resolved {
    QString value;
    // Each reference of the field that stays as text, once.
    QList<Problem> problems;
};

class Resolver {
public:
    explicit Resolver(const QList<Target> &targets);

    // Field number field of target number target with every reference that
    // can be resolved replaced by the value it names. A referenced value that
    // holds a reference which stays as text brings that text along; the
    // problem is told with the field that holds it. Valid until the next call.
    const Resolved &Resolve(qsizetype target, qsizetype field);

private:
    struct Reference {
        qsizetype start = 0;
        qsizetype end = 0;
        // The text in its place when the target is known without resolving:
        // a UUID or an empty field.
        QString direct;
        // The field that it names, or -1.
        qsizetype node = -1;
        bool missing = false;
    };
    struct Node {
        qsizetype target = 0;
        qsizetype field = 0;
        QList<Reference> references;
        qsizetype index = -1;
        qsizetype low = -1;
        qsizetype component = -1;
        bool onStack = false;
        Resolved resolved;
    };

    void connect(qsizetype start);
    void parse(Node &node);
    void resolve(Node &node);
    qsizetype find(QChar searchIn, const QString &text);
    qsizetype nodeOf(qsizetype target, const QString &key) const;

    const QList<Target> &m_targets;
    QHash<QString, qsizetype> m_byUuid;
    QHash<QString, qsizetype> m_found;
    // Every field of every target, in order; m_first[t] is target t's first.
    QList<Node> m_nodes;
    QList<qsizetype> m_first;
    QList<qsizetype> m_stack;
    qsizetype m_nextIndex = 0;
    qsizetype m_nextComponent = 0;
    qsizetype m_resolvedBytes = 0;
    bool m_anyReference = false;
    // The field as written, for a file without references.
    Resolved m_asWritten;
};

} // namespace KeePassReferences
