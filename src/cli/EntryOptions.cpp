#include "cli/EntryOptions.h"

#include "cli/CommandArgs.h"
#include "cli/Console.h"

#include <QFile>
#include <QStringDecoder>

namespace EntryOptions {

namespace {

const QString NotesOption = QStringLiteral("notes");
const QString NotesFileOption = QStringLiteral("notes-file");
const QString OtpOption = QStringLiteral("otp");

// Notes as text: UTF-8, one final line end dropped, since a text file ends
// its last line with one and `show --field notes` adds it back.
Result<QString> decodedNotes(const QByteArray &bytes, const QString &source)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString notes = decoder.decode(bytes);
    if (decoder.hasError())
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("The notes in %1 are not UTF-8 text: save them as UTF-8 and "
                                    "try again. Nothing has been changed.")
                             .arg(source)};
    if (notes.endsWith(u'\n'))
        notes.chop(notes.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    return notes;
}

Result<QString> notesFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("The notes file %1 could not be read: %2. Nothing has been "
                                    "changed.")
                             .arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("The notes file %1 could not be read: %2. Nothing has been "
                                    "changed.")
                             .arg(path, file.errorString())};
    return decodedNotes(bytes, path);
}

} // namespace

void Add(CommandArgs &args)
{
    args.AddValue(NotesOption, QStringLiteral("TEXT"),
                  QStringLiteral("The notes (free text; an empty TEXT removes them)."));
    args.AddValue(NotesFileOption, QStringLiteral("FILE"),
                  QStringLiteral("The notes from a UTF-8 file, line breaks kept; - reads them "
                                 "from standard input, after every password line, up to its "
                                 "end."));
    args.AddFlag(OtpOption,
                 QStringLiteral("Ask for the one-time password, like a password: an "
                                "otpauth://totp/ URI or a base32 secret (an empty answer removes "
                                "it)."));
}

std::optional<int> CheckUsage(const CommandArgs &args, const QString &command, Console &console)
{
    if (args.IsSet(NotesOption) && args.IsSet(NotesFileOption))
        return UsageError(console, command,
                          QStringLiteral("--notes and --notes-file exclude each other."));
    return std::nullopt;
}

bool AnyGiven(const CommandArgs &args)
{
    return args.IsSet(NotesOption) || args.IsSet(NotesFileOption) || args.IsSet(OtpOption);
}

void Values::ApplyTo(PassItem &item) const
{
    if (notes)
        item.Notes = *notes;
    if (otp)
        item.Otp = *otp;
}

Result<Values> Read(const CommandArgs &args, const QString &site, Console &console)
{
    Values values;
    if (args.IsSet(OtpOption)) {
        const auto otp = console.ReadSecret(QStringLiteral("One-time password for ") + site);
        if (!otp)
            return otp.error();
        if (const Status valid = PassItem::CheckOtp(otp.value()); !valid)
            return Error{valid.error().kind,
                         valid.error().reason + QStringLiteral(" Nothing has been changed.")};
        values.otp = otp.value();
    }
    if (args.IsSet(NotesOption))
        values.notes = args.Value(NotesOption);
    if (args.IsSet(NotesFileOption)) {
        const QString path = args.Value(NotesFileOption);
        if (path == u"-") {
            const auto bytes = console.ReadRest(QStringLiteral("Notes for ") + site);
            if (!bytes)
                return bytes.error();
            const auto notes = decodedNotes(bytes.value(), QStringLiteral("standard input"));
            if (!notes)
                return notes.error();
            values.notes = notes.value();
        } else {
            const auto notes = notesFromFile(path);
            if (!notes)
                return notes.error();
            values.notes = notes.value();
        }
    }
    return values;
}

} // namespace EntryOptions
