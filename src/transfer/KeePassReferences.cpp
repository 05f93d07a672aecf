#include "transfer/KeePassReferences.h"

#include <QRegularExpression>

namespace KeePassReferences {

namespace {

QString fieldKey(QChar code)
{
    switch (code.toUpper().unicode()) {
    case 'T':
        return QStringLiteral("Title");
    case 'U':
        return QStringLiteral("UserName");
    case 'P':
        return QStringLiteral("Password");
    case 'A':
        return QStringLiteral("URL");
    case 'N':
        return QStringLiteral("Notes");
    default:
        return QString();
    }
}

bool isStandard(const QString &key)
{
    static const QStringList standard{"Title", "UserName", "Password", "URL", "Notes"};
    return standard.contains(key);
}

QString valueOf(const Target &target, const QString &key)
{
    for (const auto &[k, v] : target.fields)
        if (k == key)
            return v;
    return QString();
}

} // namespace

Resolver::Resolver(const QList<Target> &targets) : m_targets(targets)
{
    for (const Target &target : targets)
        if (!m_byUuid.contains(target.uuid))
            m_byUuid.insert(target.uuid, &target);
}

QString Resolver::Resolve(const QString &text, QStringList &missing) const
{
    return resolve(text, missing, 0);
}

const Target *Resolver::find(QChar searchIn, const QString &text) const
{
    const QChar code = searchIn.toUpper();
    if (code == u'I')
        return m_byUuid.value(text.trimmed().toUpper().remove(u'-'), nullptr);
    const QString key = fieldKey(code);
    if (key.isEmpty() && code != u'O')
        return nullptr;
    for (const Target &target : m_targets) {
        for (const auto &[k, v] : target.fields) {
            const bool inField = code == u'O' ? !isStandard(k) : k == key;
            if (inField && v.contains(text, Qt::CaseInsensitive))
                return &target;
        }
    }
    return nullptr;
}

QString Resolver::resolve(const QString &text, QStringList &missing, int depth) const
{
    static const QRegularExpression reference(
            QStringLiteral("\\{REF:([TUPANI])@([TUPANIO]):([^}]*)\\}"),
            QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QStringLiteral("{REF:"), Qt::CaseInsensitive))
        return text;
    QString out;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).sliced(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QChar wanted = match.captured(1).at(0).toUpper();
        const Target *target = depth < MaxDepth ? find(match.captured(2).at(0), match.captured(3))
                                                : nullptr;
        if (!target) {
            missing << match.captured();
            out += match.captured();
            continue;
        }
        out += wanted == u'I' ? target->uuid
                              : resolve(valueOf(*target, fieldKey(wanted)), missing, depth + 1);
    }
    out += QStringView(text).sliced(from);
    return out;
}

} // namespace KeePassReferences
