#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "store/StoredLine.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/ClipboardGuard.h"
#include "ui/EntryList.h"
#include "ui/MaskedLabel.h"
#include "ui/NotesBox.h"
#include "ui/PlainText.h"
#include "ui/SecretLineEdit.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

// The commands that change the entries. Each validates, writes the changed
// collection, and only then adopts it, so a refusal or a failed write leaves
// everything (memory, list, edit panel, file) as it was.

void Main::showEditPanel()
{
    maskSecrets();
    m_frame1->hide();
    m_frame2->show();
    m_eSite->setFocus();
    m_editStart = editedItem();
}

void Main::onAdd()
{
    if (!settleUnsavedEdit())
        return;
    m_editKey.reset();
    m_eSite->clear();
    m_eUserName->clear();
    // setText, unlike clear, leaves no undo step that would bring a password back.
    m_ePwd->setText(QString());
    m_eURL->clear();
    editEntryExtras(nullptr);
    showEditPanel();
}

// The boxes take the displayed entry's fields: what the detail panel's
// captions show, whole where a caption is cut short for its width.
void Main::onEdit()
{
    const PassCol::ItemPtr found = displayedItem();
    if (!found)
        return;
    const PassItem &item = *found;
    m_editKey = item.Key;
    m_eSite->setText(item.Site);
    m_eUserName->setText(item.UserName);
    m_ePwd->setText(item.PassWord);
    m_eURL->setText(item.URL);
    editEntryExtras(&item);
    showEditPanel();
}

void Main::UpdateSaveButton()
{
    m_save->setEnabled(!m_eSite->text().isEmpty());
}

bool Main::refuseWithoutMasterPassword()
{
    if (m_state.HasMasterPassword())
        return false;
    m_platform.Ask(QStringLiteral("Changes are kept in the encrypted file Data.txt, which needs a "
                                  "master password, and none is set yet.\n\n"
                                  "Choose one in the window that opens now, then try again. "
                                  "Nothing has been changed."),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONINFORMATION, AppTitle);
    emit masterPasswordNeeded();
    return true;
}

bool Main::refuseLineBreaks()
{
    const std::pair<QLineEdit *, QString> boxes[] = {{m_eSite, QStringLiteral("site")},
                                                     {m_eUserName, QStringLiteral("user name")},
                                                     {m_ePwd, QStringLiteral("password")},
                                                     {m_eURL, QStringLiteral("address")},
                                                     {m_eOtp, QStringLiteral("one-time password")}};
    for (const auto &[box, name] : boxes) {
        if (!PlainText::HasLineBreak(box->text()))
            continue;
        m_platform.Ask(QStringLiteral("The %1 holds a line break, and only the notes may hold "
                                      "more than one line.\n\nRemove the line break from the %1 "
                                      "(or type or paste it again on one line), then save again. "
                                      "Nothing has been saved.")
                               .arg(name),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        box->setFocus();
        return true;
    }
    return false;
}

void Main::tellWriteFailed(const QString &reason, const QString &whatRemains)
{
    m_platform.Ask(QStringLiteral("Your change could not be saved.\n\n%1\n\n%2")
                           .arg(reason, whatRemains),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
}

Status Main::WriteWithWait(const PassCol &entries, const StoreKey &key,
                           SharedState::Overwrite overwrite, const DiskFingerprint *asRead)
{
    bool waited = false;
    m_state.WaitingForLock = [&waited] {
        waited = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    };
    const Status written = m_state.WriteEncryptedFile(entries, key, overwrite, asRead);
    m_state.WaitingForLock = nullptr;
    if (waited)
        QGuiApplication::restoreOverrideCursor();
    if (written) {
        // The file is this window's own now; a store just encrypted is followed from here on.
        m_fileNotice.clear();
        watchDataFile();
    }
    for (const QString &warning : m_state.TakeWarnings())
        m_platform.Ask(warning, PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
    return written;
}

std::optional<SharedState::NoEntries> Main::stillWithoutEntries()
{
    if (m_state.PassData.Count() == 0 || !m_state.FoundWithoutEntries())
        return std::nullopt;
    // A sync tool replaces the file in steps: look again once it has had time
    // to finish.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QThread::msleep(NoEntriesRecheckMs);
    QGuiApplication::restoreOverrideCursor();
    return m_state.FoundWithoutEntries();
}

bool Main::WriteEntries(PassCol &entries, StoreKey &key, const QString &whatRemains)
{
    const QScopedValueRollback writing(m_writing, true);
    Status written = WriteWithWait(entries, key);
    if (!written && written.error().kind == ErrorKind::ChangedOnDisk) {
        if (const auto vanished = stillWithoutEntries()) {
            // Nothing on disk to lose: reloading would empty the window.
            const int choice = m_platform.Choose(
                    QStringLiteral("%1\n\nNothing has been written yet.\n\n"
                                   "Write the entries shown: save the entries this window holds "
                                   "as Data.txt.\n"
                                   "Cancel: leave the file and your change as they are.")
                            .arg(vanished->found),
                    {QStringLiteral("&Write the entries shown"), QStringLiteral("Cancel")}, 0, 1,
                    AppTitle);
            if (choice != 0)
                return false;
            written = WriteWithWait(entries, key, vanished->overwrite);
        } else {
            written = writeOverChange(entries, key);
            if (!written && written.error().kind == ErrorKind::ChangedOnDisk)
                return false;
        }
    }
    if (!written) {
        tellWriteFailed(written.error().reason, whatRemains);
        return false;
    }
    return true;
}

bool Main::replaceChangedFile()
{
    return m_platform.Ask(QStringLiteral("Replace Data.txt with the entries shown here?\n\nWhat "
                                         "the other program wrote is kept beside it as "
                                         "Data.txt.bak (or the next free number)."),
                          PlatformServices::MB_YESNO | PlatformServices::MB_ICONWARNING
                                  | PlatformServices::MB_DEFBUTTON2,
                          AppTitle)
            == PlatformServices::IDYES;
}

void Main::reloadChangedFile()
{
    const auto loaded = m_state.ReloadEncryptedFile();
    if (!loaded) {
        m_platform.Ask(QStringLiteral("Data.txt could not be read again.\n\n%1\n\nNothing has been "
                                      "changed; what you typed is still here.")
                               .arg(loaded.error().reason),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        return;
    }
    const QString shown = m_site->text();
    UpdatePassList();
    if (m_state.PassData.Contains(shown)) {
        m_list->SelectRow(shown);
        DisplayItem(shown);
    } else {
        DisplaySelected();
    }
    const QString report = DescribeSkipped(loaded.value().skipped, SkippedFrom::EncryptedFile);
    if (!report.isEmpty())
        m_platform.Ask(report, PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
}

void Main::onSave()
{
    const QString site = m_eSite->text();
    if (site.isEmpty())
        return;
    if (refuseLineBreaks() || refuseInvalidOtp())
        return;
    const PassItem entry = editedItem();
    const QString stillThere = QStringLiteral("Everything you typed is still in the edit panel.");

    if (const auto stored = StoredLine::Checked(entry, m_state.Format()); !stored) {
        m_platform.Ask(QStringLiteral("This entry is too long.\n\n%1\n\n%2")
                               .arg(stored.error().reason, stillThere),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        return;
    }

    PassCol candidate = m_state.PassData;
    if (m_editKey)
        candidate.Remove(*m_editKey);
    if (const auto added = candidate.Add(entry); !added) {
        m_platform.Ask(QStringLiteral("%1\n\nSite names must differ (letter case does not count). "
                                      "Choose another site name, or edit the existing entry.")
                               .arg(added.error().reason),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        return;
    }
    if (refuseWithoutMasterPassword())
        return;
    StoreKey key = m_state.CurrentKey();
    if (!WriteEntries(candidate, key, stillThere))
        return;
    m_state.PassData = std::move(candidate);
    SetEncryptFileButton();
    UpdatePassList();
    m_list->SelectRow(site);
    DisplayItem(site);
    m_frame1->show();
    m_frame2->hide();
    m_list->FocusList();
}

void Main::onCancel()
{
    m_frame1->show();
    m_frame2->hide();
}

void Main::onDelete()
{
    const PassCol::ItemPtr found = displayedItem();
    if (!found)
        return;
    const QString site = found->Site;
    const QString key = found->Key;
    // No is the default: a stray Enter or Space never deletes.
    const int answer = m_platform.Ask(
            QStringLiteral("Are you sure you wish to delete '") + site + QStringLiteral("'?"),
            PlatformServices::MB_YESNOCANCEL | PlatformServices::MB_DEFBUTTON2,
            QStringLiteral("Confirm Delete!"));
    if (answer != PlatformServices::IDYES)
        return;
    if (refuseWithoutMasterPassword())
        return;
    PassCol candidate = m_state.PassData;
    candidate.Remove(key);
    StoreKey writeKey = m_state.CurrentKey();
    if (!WriteEntries(candidate, writeKey, QStringLiteral("The entry has not been deleted.")))
        return;
    m_state.PassData = std::move(candidate);
    SetEncryptFileButton();
    UpdatePassList();
    DisplaySelected();
}

void Main::onClose()
{
    if (!settleUnsavedEdit())
        return;
    m_clipboard->ClearNow();
    m_platform.EndProgram(0);
}
