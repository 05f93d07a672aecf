#include "ui/BrowserBridge.h"

#include "browser/BrowserEntries.h"
#include "browser/BrowserFile.h"
#include "browser/BrowserService.h"
#include "crypto/PasswordGenerator.h"
#include "startup/SharedState.h"
#include "store/StoredLine.h"
#include "ui/AppTitle.h"
#include "ui/BrowserServer.h"
#include "ui/StatusLines.h"
#include "ui/WindowQuestions.h"
#include "ui/WriteQuestions.h"

#include <utility>

namespace {

const QString OtherWindowServes = QStringLiteral(
        "Another Vaultrine window serves the browser; this one takes over when it closes.");

Error refusal(const QString &reason)
{
    return Error{ErrorKind::Failed, reason};
}

} // namespace

BrowserBridge::BrowserBridge(QObject *parent, Window window)
    : QObject(parent), m_window(std::move(window)), m_index(std::make_unique<BrowserEntries>())
{
}

BrowserBridge::~BrowserBridge() = default;

void BrowserBridge::Start()
{
    if (m_started)
        return;
    m_started = true;
    m_service = std::make_unique<BrowserService>(*this);
    m_server = new BrowserServer([this](const QByteArray &request) { return m_service->Handle(request); },
                                 this);
    connect(m_server, &BrowserServer::servingChanged, this, &BrowserBridge::onServingChanged);
    if (const Status started = m_server->Start(); !started) {
        delete std::exchange(m_server, nullptr);
        setNotice(QStringLiteral("The browser cannot fill logins from Vaultrine: %1")
                          .arg(started.error().reason));
        return;
    }
    onServingChanged(m_server->Serving());
}

bool BrowserBridge::Serving() const
{
    return m_server && m_server->Serving();
}

void BrowserBridge::onServingChanged(bool serving)
{
    if (!serving) {
        setNotice(OtherWindowServes);
        return;
    }
    clearNotice(OtherWindowServes);
    Index();
}

// The notice line may already say something about Data.txt: that is not
// replaced, and what the bridge has to say goes to the status line instead.
void BrowserBridge::setNotice(const QString &text)
{
    if (m_window.lines.HasNotice())
        m_window.lines.Say(text);
    else
        m_window.lines.SetNotice(text);
}

void BrowserBridge::clearNotice(const QString &text)
{
    if (m_window.lines.Notice() == text)
        m_window.lines.SetNotice(QString());
}

void BrowserBridge::EntriesChanged()
{
    m_indexStale = true;
    // While the browser is served, the index is ready before its next request;
    // otherwise (at start-up too) it waits until it is asked for.
    if (Serving())
        Index();
}

void BrowserBridge::WindowLocked()
{
    m_locked = true;
    if (Serving())
        m_server->Broadcast(m_service->LockedSignal());
}

void BrowserBridge::WindowUnlocked()
{
    m_locked = false;
    if (Serving())
        m_server->Broadcast(m_service->UnlockedSignal());
}

const PassCol &BrowserBridge::Entries() const
{
    return m_window.state.PassData;
}

const BrowserEntries &BrowserBridge::Index() const
{
    if (std::exchange(m_indexStale, false))
        m_index->Follow(m_window.state.PassData);
    return *m_index;
}

BrowserFile *BrowserBridge::File()
{
    if (m_file)
        return m_file.get();
    auto loaded = BrowserFile::Load(BrowserFile::PathFor(m_window.state.EncryptedDataFile()));
    if (!loaded) {
        // Told once; every request is refused until the file reads.
        if (!m_fileError)
            setNotice(loaded.error().reason);
        m_fileError = loaded.error().reason;
        return nullptr;
    }
    if (m_fileError)
        clearNotice(*std::exchange(m_fileError, std::nullopt));
    m_file = std::make_unique<BrowserFile>(std::move(loaded).value());
    return m_file.get();
}

BrowserBackend::Answer BrowserBridge::answerOf(bool allowed) const
{
    // A lock closes the open question with the answer that changes nothing,
    // whatever the user was about to press: that is no decision of theirs.
    if (m_locked)
        return Answer::Forced;
    return allowed ? Answer::Allow : Answer::Deny;
}

BrowserBackend::Answer BrowserBridge::AskToConnect(QString &name)
{
    if (m_locked)
        return Answer::Forced;
    const std::optional<QString> chosen = m_window.questions.AskText(
            {.prompt = QStringLiteral("A browser asks to connect to Vaultrine.\n\n"
                                      "If you did not just connect the browser extension "
                                      "yourself, press Deny.\n\n"
                                      "Name of the connection:"),
             .field = QStringLiteral("Name of the connection"),
             .suggested = name,
             .accept = QStringLiteral("&Allow"),
             .reject = QStringLiteral("&Deny"),
             .title = AppTitle});
    const Answer answer = answerOf(chosen.has_value());
    if (answer == Answer::Allow && !chosen->trimmed().isEmpty())
        name = chosen->trimmed();
    return answer;
}

BrowserBackend::Answer BrowserBridge::AskToFill(const QString &name, const QString &site,
                                               const QString &origin)
{
    if (m_locked)
        return Answer::Forced;
    enum { Allow, Deny };
    const int choice = m_window.questions.Choose(
            QStringLiteral("Allow %1 to fill %2 on %3?").arg(name, site, origin),
            {QStringLiteral("&Allow"), QStringLiteral("&Deny")}, Allow, Deny, AppTitle);
    return answerOf(choice == Allow);
}

Result<PassCol> BrowserBridge::changedEntries(const LoginChange &change, const QString &key) const
{
    PassCol entries = m_window.state.PassData;
    PassItem entry = change.entry;
    if (change.position != 0) {
        const auto found = entries.Item(key);
        if (!found)
            return refusal(QStringLiteral("The entry \"%1\" is no longer in Vaultrine.").arg(key));
        entry = *found.value();
        entry.UserName = change.entry.UserName;
        entry.PassWord = change.entry.PassWord;
        entries.Remove(key);
    }
    if (const auto stored = StoredLine::Checked(entry, m_window.state.Format()); !stored)
        return refusal(stored.error().reason);
    if (const auto added = entries.Add(entry); !added)
        return refusal(added.error().reason);
    return entries;
}

Status BrowserBridge::SaveLogin(const LoginChange &change, Answer &answer)
{
    answer = Answer::Deny;
    const QString again = QStringLiteral("then save the login in the browser again.");
    if (m_locked) {
        answer = Answer::Forced;
        return refusal(QStringLiteral("Vaultrine is locked: unlock it, %1").arg(again));
    }
    if (m_window.editing()) {
        const QString reason = QStringLiteral("The browser's login was not saved: Vaultrine's edit "
                                              "panel holds unsaved changes. Save or cancel them, %1")
                                       .arg(again);
        m_window.lines.Say(reason);
        return refusal(reason);
    }
    if (!m_window.state.HasMasterPassword())
        return refusal(QStringLiteral("Vaultrine keeps changes in the encrypted Data.txt, which "
                                      "needs a master password: set one in Vaultrine, %1")
                               .arg(again));
    QString key;
    if (change.position != 0) {
        const auto found = m_window.state.PassData.Item(change.position);
        if (!found)
            return refusal(QStringLiteral("The entry is no longer in Vaultrine."));
        key = found.value()->Key;
    }
    if (const auto checked = changedEntries(change, key); !checked)
        return checked.error();

    const QString site = change.position == 0 ? change.entry.Site : key;
    const QString prompt = change.position == 0
            ? QStringLiteral("Allow %1 to add the entry \"%2\" with the user name \"%3\" for %4?")
            : QStringLiteral("Allow %1 to change the entry \"%2\" to the user name \"%3\" and the "
                             "password typed on %4?");
    enum { Allow, Deny };
    const int choice = m_window.questions.Choose(
            prompt.arg(change.associationName, site, change.entry.UserName, change.origin),
            {QStringLiteral("&Allow"), QStringLiteral("&Deny")}, Allow, Deny, AppTitle);
    answer = answerOf(choice == Allow);
    if (answer == Answer::Forced)
        return refusal(QStringLiteral("Vaultrine locked before the login was saved."));
    if (answer == Answer::Deny)
        return refusal(QStringLiteral("The login was not saved: the user said no."));

    // Data.txt may have been read again while the question was open.
    auto changed = changedEntries(change, key);
    if (!changed)
        return changed.error();
    PassCol entries = std::move(changed).value();
    StoreKey storeKey = m_window.state.CurrentKey();
    if (!m_window.writes.WriteEntries(entries, storeKey,
                                      QStringLiteral("The browser's login has not been saved.")))
        return refusal(QStringLiteral("The login could not be saved; Vaultrine's window says why."));
    m_window.state.PassData = std::move(entries);
    m_window.showEntries();
    m_window.lines.Say(QStringLiteral("\"%1\" saved from the browser.").arg(site));
    return {};
}

QString BrowserBridge::GeneratePassword()
{
    return PasswordGenerator::Generate();
}

void BrowserBridge::Lock()
{
    m_window.requestLock();
}
