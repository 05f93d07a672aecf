#include "transfer/JsonImport.h"

#include "transfer/BitwardenJson.h"
#include "transfer/EnpassJson.h"
#include "transfer/OnePux.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonImport {

namespace {

Error refused(const QString &what)
{
    return Error{ErrorKind::NotADataFile, what};
}

// The first item of the "items" array, where the shape of an export shows.
QJsonObject firstItem(const QJsonObject &root)
{
    return root.value(QStringLiteral("items")).toArray().first().toObject();
}

} // namespace

bool LooksLikeJson(const QString &text)
{
    const QStringView trimmed = QStringView(text).trimmed();
    return trimmed.startsWith(u'{') || trimmed.startsWith(u'[');
}

Result<QJsonObject> Parse(const QByteArray &utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        const qsizetype line = utf8.left(error.offset).count('\n') + 1;
        return refused(QStringLiteral("line %1: the file is JSON with a fault here (%2); export "
                                      "it again.")
                               .arg(line)
                               .arg(error.errorString()));
    }
    if (!document.isObject())
        return refused(QStringLiteral("the file is JSON, but a list rather than the object an "
                                      "export begins with."));
    return document.object();
}

Result<Transfer::ReadResult> Read(const QString &text)
{
    const auto root = Parse(text.toUtf8());
    if (!root)
        return root.error();
    const QJsonObject &object = root.value();
    const QJsonObject item = firstItem(object);
    if (object.contains(QStringLiteral("encrypted")) || item.value(QStringLiteral("type")).isDouble())
        return BitwardenJson::Read(object);
    if (object.contains(QStringLiteral("accounts")))
        return OnePux::FromData(object);
    if (item.contains(QStringLiteral("category")) || item.contains(QStringLiteral("template_type")))
        return EnpassJson::Read(object);
    return refused(QStringLiteral("the file is JSON, but not one of the JSON exports Vaultrine "
                                  "reads: Bitwarden's unencrypted .json, Enpass's .json, or the "
                                  "export.data of 1Password's .1pux. Export one of those, or a "
                                  "CSV file."));
}

} // namespace JsonImport
