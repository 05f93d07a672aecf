#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/StoreSession.h"

// The commands that only read the store: list, show, search.
namespace Commands {

using namespace CommandSupport;

int List(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("list"), QString(),
                     QStringLiteral("Prints the sites, one per line, in the store's order."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Read); !opened)
        return Fail(console, opened.error());
    // Written in pieces, so a large store's list is never held whole twice.
    // Off a terminal a site's stored UTF-8 is already what is written.
    const PassCol &entries = session.Entries();
    QByteArray text;
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        const QUtf8StringView site = entries.At(i).Site;
        if (console.OutputIsTerminal())
            text += console.Shown(PassCol::Text(site)).toUtf8();
        else
            text.append(site.data(), site.size());
        text += '\n';
        if (text.size() >= 65536) {
            console.OutBytes(text);
            text.clear();
        }
    }
    console.OutBytes(text);
    return 0;
}

int Show(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("show"), QStringLiteral("SITE"),
                     QStringLiteral("Shows an entry: site, user name, address, the password and "
                                    "one-time password as PROTECTED unless asked for, and its "
                                    "notes last, each line indented by two spaces."));
    args.AddFlag(QStringLiteral("show-password"),
                 QStringLiteral("Print the password and the one-time password themselves."));
    args.AddValue(QStringLiteral("field"), QStringLiteral("NAME"),
                  QStringLiteral("Print this field's value alone: %1. notes is the one field "
                                 "that is not one line: it is printed exactly, line breaks "
                                 "included.")
                          .arg(FieldNames()));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const QString fieldName = args.Value(QStringLiteral("field"));
    if (args.IsSet(QStringLiteral("field")) && !Field(PassItem(), fieldName))
        return UsageError(console, QStringLiteral("show"),
                          QStringLiteral("--field takes %1.").arg(FieldNames()));
    StoreSession session(args.ProgramDir(), console);
    const auto item = OpenAndFind(session, args.Positional(0));
    if (!item)
        return Fail(console, item.error());
    const PassItem &entry = *item.value();
    if (args.IsSet(QStringLiteral("field"))) {
        const QString value = *Field(entry, fieldName);
        // On a terminal each line is escaped on its own, so the breaks stay breaks.
        if (fieldName.toLower() == u"notes" && console.OutputIsTerminal())
            for (const QString &line : NoteLines(value))
                console.Out(line);
        else
            console.Out(value);
        return 0;
    }
    const bool reveal = args.IsSet(QStringLiteral("show-password"));
    console.Out(QStringLiteral("Site: ") + entry.Site);
    console.Out(QStringLiteral("User name: ") + entry.UserName);
    console.Out(QStringLiteral("Address: ") + entry.URL);
    console.Out(QStringLiteral("Password: ")
                + (reveal ? entry.PassWord : QStringLiteral("PROTECTED")));
    if (!entry.Otp.isEmpty())
        console.Out(QStringLiteral("otp: ") + (reveal ? entry.Otp : QStringLiteral("PROTECTED")));
    if (!entry.Notes.isEmpty()) {
        console.Out(QStringLiteral("Notes:"));
        for (const QString &line : NoteLines(entry.Notes))
            console.Out(QStringLiteral("  ") + line);
    }
    return 0;
}

int Search(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("search"), QStringLiteral("TEXT"),
                     QStringLiteral("Prints the sites whose site, user name, address or notes "
                                    "contain TEXT, ignoring letter case."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Read); !opened)
        return Fail(console, opened.error());
    const QString text = args.Positional(0);
    bool any = false;
    for (const auto &item : session.Entries()) {
        const bool found = item->Site.contains(text, Qt::CaseInsensitive)
                || item->UserName.contains(text, Qt::CaseInsensitive)
                || item->URL.contains(text, Qt::CaseInsensitive)
                || item->Notes.contains(text, Qt::CaseInsensitive);
        if (found)
            console.Out(item->Site);
        any = any || found;
    }
    // No match is an answer, not a failure: scripts see empty output and status 0.
    if (!any)
        console.Err(QStringLiteral("no site matches ") + text);
    return 0;
}

} // namespace Commands
