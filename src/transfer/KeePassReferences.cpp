#include "transfer/KeePassReferences.h"

#include <QRegularExpression>

#include <algorithm>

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

void addOnce(QList<Problem> &problems, Unresolvable why, const QString &reference)
{
    const bool known = std::any_of(problems.cbegin(), problems.cend(), [&](const Problem &p) {
        return p.why == why && p.reference == reference;
    });
    if (!known)
        problems.append({why, reference});
}

} // namespace

Resolver::Resolver(const QList<Target> &targets) : m_targets(targets)
{
    qsizetype fields = 0;
    for (const Target &target : targets) {
        fields += target.fields.size();
        for (const auto &[key, value] : target.fields)
            if (value.contains(QStringLiteral("{REF:"), Qt::CaseInsensitive))
                m_anyReference = true;
    }
    // Most files refer nowhere: their fields are given back as they are,
    // without a node for each.
    if (!m_anyReference)
        return;
    m_nodes.reserve(fields);
    m_first.reserve(targets.size());
    m_byUuid.reserve(targets.size());
    for (qsizetype t = 0; t < targets.size(); ++t) {
        if (!m_byUuid.contains(targets[t].uuid))
            m_byUuid.insert(targets[t].uuid, t);
        m_first.append(m_nodes.size());
        for (qsizetype f = 0; f < targets[t].fields.size(); ++f) {
            Node node;
            node.target = t;
            node.field = f;
            m_nodes.append(std::move(node));
        }
    }
}

const Resolved &Resolver::Resolve(qsizetype target, qsizetype field)
{
    if (!m_anyReference) {
        m_asWritten.value = m_targets[target].fields[field].second;
        return m_asWritten;
    }
    const qsizetype id = m_first[target] + field;
    if (m_nodes[id].index < 0)
        connect(id);
    return m_nodes[id].resolved;
}

qsizetype Resolver::find(QChar searchIn, const QString &text)
{
    const QChar code = searchIn.toUpper();
    if (code == u'I')
        return m_byUuid.value(text.trimmed().toUpper().remove(u'-'), -1);
    const QString memo = code + text;
    if (const auto it = m_found.constFind(memo); it != m_found.cend())
        return *it;
    const QString key = fieldKey(code);
    qsizetype found = -1;
    for (qsizetype t = 0; found < 0 && t < m_targets.size(); ++t) {
        for (const auto &[k, v] : m_targets[t].fields) {
            const bool inField = code == u'O' ? !isStandard(k) : k == key;
            if (inField && v.contains(text, Qt::CaseInsensitive)) {
                found = t;
                break;
            }
        }
    }
    m_found.insert(memo, found);
    return found;
}

qsizetype Resolver::nodeOf(qsizetype target, const QString &key) const
{
    const auto &fields = m_targets[target].fields;
    for (qsizetype f = 0; f < fields.size(); ++f)
        if (fields[f].first == key)
            return m_first[target] + f;
    return -1;
}

void Resolver::parse(Node &node)
{
    static const QRegularExpression reference(
            QStringLiteral("\\{REF:([TUPANI])@([TUPANIO]):([^}]*)\\}"),
            QRegularExpression::CaseInsensitiveOption);
    const QString &text = m_targets[node.target].fields[node.field].second;
    if (!text.contains(QStringLiteral("{REF:"), Qt::CaseInsensitive))
        return;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        Reference r;
        r.start = match.capturedStart();
        r.end = match.capturedEnd();
        const qsizetype target = find(match.captured(2).at(0), match.captured(3));
        const QChar wanted = match.captured(1).at(0).toUpper();
        if (target < 0)
            r.missing = true;
        else if (wanted == u'I')
            r.direct = m_targets[target].uuid;
        else
            r.node = nodeOf(target, fieldKey(wanted));
        node.references.append(std::move(r));
    }
}

// Tarjan's strongly connected components, with a stack of its own rather than
// the program's, so that a chain of any length does not overflow it. A
// component is complete only when every field it refers to outside itself is,
// so each field is resolved as its component completes; a reference within
// its own component leads back to itself.
void Resolver::connect(qsizetype start)
{
    QList<std::pair<qsizetype, qsizetype>> frames;
    const auto visit = [&](qsizetype id) {
        Node &node = m_nodes[id];
        node.index = node.low = m_nextIndex++;
        node.onStack = true;
        m_stack.append(id);
        parse(node);
        frames.append({id, 0});
    };
    visit(start);
    while (!frames.isEmpty()) {
        const auto [id, next] = frames.last();
        if (next < m_nodes[id].references.size()) {
            frames.last().second = next + 1;
            const qsizetype to = m_nodes[id].references[next].node;
            if (to < 0)
                continue;
            if (m_nodes[to].index < 0)
                visit(to);
            else if (m_nodes[to].onStack)
                m_nodes[id].low = std::min(m_nodes[id].low, m_nodes[to].index);
            continue;
        }
        frames.removeLast();
        Node &node = m_nodes[id];
        if (!frames.isEmpty()) {
            Node &caller = m_nodes[frames.last().first];
            caller.low = std::min(caller.low, node.low);
        }
        if (node.low != node.index)
            continue;
        const qsizetype component = m_nextComponent++;
        const qsizetype from = m_stack.lastIndexOf(id);
        for (qsizetype i = from; i < m_stack.size(); ++i) {
            m_nodes[m_stack[i]].onStack = false;
            m_nodes[m_stack[i]].component = component;
        }
        for (qsizetype i = from; i < m_stack.size(); ++i)
            resolve(m_nodes[m_stack[i]]);
        m_stack.resize(from);
    }
}

void Resolver::resolve(Node &node)
{
    const QString &text = m_targets[node.target].fields[node.field].second;
    Resolved &out = node.resolved;
    if (node.references.isEmpty()) {
        out.value = text;
        return;
    }
    // What each reference becomes: a value resolved already, or itself.
    QList<QStringView> parts;
    qsizetype length = text.size();
    for (const Reference &r : node.references) {
        QStringView part = r.direct;
        if (r.missing || (r.node >= 0 && m_nodes[r.node].component == node.component)) {
            part = QStringView(text).sliced(r.start, r.end - r.start);
            addOnce(out.problems, r.missing ? Unresolvable::Missing : Unresolvable::Cycle,
                    part.toString());
        } else if (r.node >= 0) {
            part = m_nodes[r.node].resolved.value;
        }
        parts.append(part);
        length += part.size() - (r.end - r.start);
    }
    // The file's own text is in memory already: only what resolving adds counts.
    const qsizetype bytes = std::max<qsizetype>(0, length - text.size()) * qsizetype(sizeof(QChar));
    if (bytes > MaxResolvedBytes - m_resolvedBytes) {
        out.value = text;
        out.problems = {{Unresolvable::TooLong, QString()}};
        return;
    }
    m_resolvedBytes += bytes;
    out.value.reserve(length);
    qsizetype from = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        out.value += QStringView(text).sliced(from, node.references[i].start - from);
        out.value += parts[i];
        from = node.references[i].end;
    }
    out.value += QStringView(text).sliced(from);
}

} // namespace KeePassReferences
