#include "transfer/CsvLayouts.h"

#include <algorithm>

namespace CsvLayouts {

const QString GroupLabel = QStringLiteral("Group");

namespace {

const QString &Group = GroupLabel;

QList<Layout> makeTable()
{
    // clang-format off
    QList<Layout> table{
        {"Bitwarden", {"folder", "favorite", "type", "name", "notes", "fields", "login_uri",
                       "login_username", "login_password", "login_totp"},
         "name", "login_username", "login_password", "login_uri", "notes", "login_totp", {},
         "type", {{"folder", Group}, {"fields", "Fields"}}, {}, SeveralUrls,
         {"favorite", "reprompt"}},
        {"Bitwarden", {"collections", "type", "name", "notes", "fields", "login_uri",
                       "login_username", "login_password", "login_totp"},
         "name", "login_username", "login_password", "login_uri", "notes", "login_totp", {},
         "type", {{"collections", Group}, {"fields", "Fields"}}, {}, SeveralUrls, {"reprompt"}},
        {"NordPass", {"name", "url", "username", "password", "note", "cardholdername", "folder",
                      "type"},
         "name", "username", "password", "url", "note", {}, {"email", "Email"}, "type",
         {{"folder", Group}, {"additional_urls", "URL"}, {"custom_fields", "Fields"}}, {}, 0, {}},
        {"NordPass", {"name", "url", "username", "password", "note", "cardholdername",
                      "cardnumber", "folder"},
         "name", "username", "password", "url", "note", {}, {"email", "Email"}, {},
         {{"folder", Group}}, {}, KindByContent, {}},
        {"Proton Pass", {"type", "name", "url", "email", "username", "password", "note", "totp",
                         "vault"},
         "name", "username", "password", "url", "note", "totp", {"email", "Email"}, "type",
         {{"vault", Group}}, {}, SeveralUrls, {"createtime", "modifytime"}},
        {"Proton Pass", {"type", "name", "url", "username", "password", "note", "totp",
                         "createtime", "modifytime"},
         "name", "username", "password", "url", "note", "totp", {}, "type", {{"vault", Group}}, {},
         SeveralUrls, {"createtime", "modifytime"}},
        {"1Password", {"title", "url", "username", "password", "otpauth", "favorite", "archived",
                       "tags", "notes"},
         "title", "username", "password", "url", "notes", "otpauth", {}, {}, {{"tags", "Tags"}},
         "archived", 0, {"favorite"}},
        {"Apple Passwords", {"title", "url", "username", "password", "otpauth"},
         "title", "username", "password", "url", "notes", "otpauth", {}, {}, {}, {}, 0, {}},
        {"Dashlane", {"username", "username2", "username3", "title", "password", "note", "url",
                      "category"},
         "title", "username", "password", "url", "note", "otpsecret|otpurl", {}, {},
         {{"category", Group}, {"username2", "Username 2"}, {"username3", "Username 3"}}, {}, 0,
         {}},
        {"pass", {"comments", "email", "group", "login", "otpauth", "password", "title", "url"},
         "title", "login", "password", "url", "comments", "otpauth", {"email", "Email"}, {},
         {{"group", Group}}, {}, 0, {}},
        {"RoboForm", {"name", "url", "login", "pwd"},
         "name", "login", "pwd", "url", "note", {}, {}, {},
         {{"folder", Group}, {"matchurl", "URL"}, {"rffieldsv2", "Fields"}}, {}, ExtraCells, {}},
        {"LastPass", {"url", "username", "password", "extra", "name", "grouping"},
         "name", "username", "password", "url", "extra", "totp", {}, {},
         {{"grouping", Group}}, {}, HtmlEntities | SecureNoteAddress, {"fav"}},
        {"KeePassXC", {"group", "title", "username", "password", "url", "notes"},
         "title", "username", "password", "url", "notes", "totp", {}, {},
         {{"group", Group}}, {}, GroupBelowRoot, {"icon", "last modified", "created"}},
        {"KeePass 2", {"account", "login name", "password", "web site", "comments"},
         "account", "login name", "password", "web site", "comments", {}, {}, {}, {}, {},
         BackslashEscapes, {}},
        {"Enpass", {"title", "field", "value"},
         "title", {}, {}, {}, {}, {}, {}, {}, {}, {}, LabelValuePairs, {}},
        {"browser", {"name", "url", "username", "password"},
         "name", "username", "password", "url", "note|notes", {}, {}, {}, {}, {}, 0, {}},
        {"browser", {"url", "username", "password"},
         "name|title", "username", "password", "url", "note|notes", {}, {}, {},
         {{"httprealm", "Realm"}}, {}, 0,
         {"guid", "timecreated", "timelastused", "timepasswordchanged"}},
    };
    // clang-format on
    std::stable_sort(table.begin(), table.end(), [](const Layout &a, const Layout &b) {
        return a.signature.size() > b.signature.size();
    });
    return table;
}

} // namespace

const QList<Layout> &All()
{
    static const QList<Layout> table = makeTable();
    return table;
}

const Layout *Recognise(const QStringList &header)
{
    QStringList names;
    for (const QString &name : header)
        names << name.trimmed().toLower();
    for (const Layout &layout : All()) {
        if (layout.flags & LabelValuePairs) {
            if (names.mid(0, 3) == layout.signature)
                return &layout;
            continue;
        }
        if (std::all_of(layout.signature.cbegin(), layout.signature.cend(),
                        [&](const QString &column) { return names.contains(column); }))
            return &layout;
    }
    return nullptr;
}

QString ProductNames()
{
    return QStringLiteral("1Password 8, Apple Passwords and Safari, Bitwarden (a person's or an "
                          "organization's), Dashlane (credentials.csv), Enpass, KeePass 2, "
                          "KeePassXC, LastPass, NordPass, pass, Proton Pass, RoboForm, Zoho Vault, "
                          "and the browsers' password exports "
                          "(name,url,username,password or url,username,password)");
}

} // namespace CsvLayouts
