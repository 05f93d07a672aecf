#include "cli/Commands.h"

namespace Commands {

const QList<Command> &All()
{
    static const QList<Command> commands = {
        {QStringLiteral("list"), QStringLiteral("the sites, one per line"), List},
        {QStringLiteral("ls"), QStringLiteral("another name for list"), List},
        {QStringLiteral("show"), QStringLiteral("one entry, or one of its fields"), Show},
        {QStringLiteral("search"), QStringLiteral("the sites whose fields or notes contain a text"), Search},
        {QStringLiteral("totp"), QStringLiteral("an entry's current one-time code"), Totp},
        {QStringLiteral("clip"), QStringLiteral("copy a password to the clipboard for a while"), Clip},
        {QStringLiteral("add"), QStringLiteral("add an entry"), Add},
        {QStringLiteral("edit"), QStringLiteral("change an entry's fields"), Edit},
        {QStringLiteral("rm"), QStringLiteral("delete an entry"), Remove},
        {QStringLiteral("passwd"), QStringLiteral("write the store under a new master password"), Passwd},
        {QStringLiteral("generate"), QStringLiteral("print a new random password"), Generate},
        {QStringLiteral("check"), QStringLiteral("report what needs attention in the data folder"), Check},
        {QStringLiteral("import"), QStringLiteral("add the entries of another keeper's export (CSV or KeePass XML)"), Import},
        {QStringLiteral("export"), QStringLiteral("write every entry as CSV or KeePass XML, passwords in clear"), Export},
        {QStringLiteral("merge"), QStringLiteral("fold another store file, such as a sync tool's copy, into Data.txt"), Merge},
        {QStringLiteral("browser"), QStringLiteral("let the browser extension fill logins: install, uninstall, status"), Browser},
        {QStringLiteral("help"), QStringLiteral("this overview, or one command's help"), Help},
    };
    return commands;
}

} // namespace Commands
