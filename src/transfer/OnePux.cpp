#include "transfer/OnePux.h"

#include "transfer/JsonFields.h"
#include "transfer/JsonImport.h"
#include "transfer/LeftOutReasons.h"
#include "transfer/NoteLabels.h"

#include <QHash>
#include <QJsonArray>

namespace OnePux {

namespace {

using Transfer::ReadResult;
using Transfer::Record;
using namespace JsonFields;

// The categories that are not kept, by their identifiers.
QString notKept(const QString &category)
{
    static const QHash<QString, QString> kinds{
            {QStringLiteral("002"), QStringLiteral("a credit card")},
            {QStringLiteral("004"), QStringLiteral("an identity")},
            {QStringLiteral("006"), QStringLiteral("a document")},
            {QStringLiteral("101"), QStringLiteral("a bank account")},
            {QStringLiteral("103"), QStringLiteral("a driver licence")},
            {QStringLiteral("106"), QStringLiteral("a passport")},
            {QStringLiteral("108"), QStringLiteral("a social security number")},
            {QStringLiteral("114"), QStringLiteral("an SSH key")},
    };
    return kinds.value(category);
}

// A section field's value is an object with one member named by its kind:
// "string", "concealed", "totp", "email" (itself an object in newer exports),
// "date" (a number) and so on.
std::pair<QString, QString> kindAndText(const QJsonObject &value)
{
    if (value.isEmpty())
        return {};
    const QString kind = value.constBegin().key();
    const QJsonValue v = value.constBegin().value();
    if (v.isString())
        return {kind, v.toString()};
    if (v.isDouble())
        return {kind, QString::number(v.toInteger())};
    if (v.isBool())
        return {kind, v.toBool() ? QStringLiteral("true") : QStringLiteral("false")};
    const QJsonObject inner = v.toObject();
    if (kind == u"email")
        return {kind, string(inner, "email_address")};
    if (kind == u"file")
        return {kind, string(inner, "fileName")};
    return {kind, QString()};
}

class Reader {
public:
    void Vault(const QJsonObject &vault)
    {
        const QString group = string(object(vault, "attrs"), "name");
        for (const QJsonValue &entry : array(vault, "items")) {
            QJsonObject item = entry.toObject();
            // Older exports wrap each item in an object of its own.
            if (item.contains(QLatin1String("item")))
                item = object(item, "item");
            this->item(item, group);
        }
    }

    ReadResult Take()
    {
        m_out.product = QStringLiteral("1Password 1PUX");
        return std::move(m_out);
    }

private:
    void item(const QJsonObject &item, const QString &group)
    {
        const QJsonObject overview = object(item, "overview");
        const QJsonObject details = object(item, "details");
        const QString title = string(overview, "title");
        const QString state = string(item, "state");
        if (state == u"trashed" || item.value(QLatin1String("trashed")).toBool()) {
            leftOut(LeftOutReasons::Trashed(title));
            return;
        }
        if (state == u"archived") {
            leftOut(LeftOutReasons::Archived(title));
            return;
        }
        if (const QString kind = notKept(string(item, "categoryUuid")); !kind.isEmpty()) {
            leftOut(LeftOutReasons::NotKept(title, kind));
            return;
        }
        Record r;
        r.site = title;
        r.url = string(overview, "url");
        r.password = string(details, "password");
        NoteLabels::Notes notes(string(details, "notesPlain"));
        for (const QJsonValue &u : array(overview, "urls")) {
            const QString url = string(u.toObject(), "url");
            if (r.url.isEmpty())
                r.url = url;
            else if (url != r.url)
                notes.Append(QStringLiteral("URL"), url);
        }
        for (const QJsonValue &f : array(details, "loginFields"))
            loginField(f.toObject(), r, notes);
        for (const QJsonValue &s : array(details, "sections"))
            for (const QJsonValue &f : array(s.toObject(), "fields"))
                sectionField(f.toObject(), title, r, notes);
        QStringList tags;
        for (const QJsonValue &tag : array(overview, "tags"))
            tags << tag.toString();
        notes.Append(QStringLiteral("Tags"), tags.join(QStringLiteral(", ")));
        notes.SetGroup(group);
        notes.MoveInto(r);
        if (const qsizetype earlier = array(details, "passwordHistory").size())
            leftOut(LeftOutReasons::History(title, earlier));
        m_out.records.append(std::move(r));
    }

    static void loginField(const QJsonObject &field, Record &r, NoteLabels::Notes &notes)
    {
        const QString designation = string(field, "designation");
        const QString value = string(field, "value");
        if (designation == u"username" && r.userName.isEmpty())
            r.userName = value;
        else if (designation == u"password" && r.password.isEmpty())
            r.password = value;
        else
            notes.Append(string(field, "name"), value);
    }

    void sectionField(const QJsonObject &field, const QString &title, Record &r,
                      NoteLabels::Notes &notes)
    {
        const auto [kind, text] = kindAndText(object(field, "value"));
        const QString label = string(field, "title").isEmpty() ? string(field, "id")
                                                               : string(field, "title");
        if (kind == u"file") {
            leftOut(LeftOutReasons::Attachment(title, text));
        } else if (kind == u"sshKey") {
            leftOut(LeftOutReasons::NotKept(title + u'/' + label, QStringLiteral("an SSH key")));
        } else if (kind == u"totp" && r.otp.isEmpty()) {
            r.otp = text;
        } else if (kind == u"totp") {
            notes.Append(QStringLiteral("One-time password"), text);
        } else {
            notes.Append(label, text);
        }
    }

    void leftOut(const QString &reason) { m_out.leftOut.append({0, reason}); }

    ReadResult m_out;
};

} // namespace

Result<ReadResult> FromData(const QJsonObject &root)
{
    Reader reader;
    for (const QJsonValue &account : array(root, "accounts"))
        for (const QJsonValue &vault : array(account.toObject(), "vaults"))
            reader.Vault(vault.toObject());
    return reader.Take();
}

Result<ReadResult> Read(const QByteArray &archive, const ZipArchive::Limits &limits)
{
    const auto data = ZipArchive::Member(archive, QStringLiteral("export.data"), limits);
    if (!data)
        return data.error();
    if (!data.value())
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("this is a ZIP archive, but not a 1Password export (.1pux): "
                                    "it holds no export.data. Unpack it and import the export "
                                    "it holds (Dashlane's archive holds credentials.csv).")};
    const auto root = JsonImport::Parse(*data.value());
    if (!root)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("the archive's export.data: ") + root.error().reason};
    return FromData(root.value());
}

} // namespace OnePux
