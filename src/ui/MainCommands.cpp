// What the main window shows, and the commands that change the entries.
#include "ui/Main.h"

#include "entries/Merge.h"
#include "platform/PlatformServices.h"
#include "store/StoredLine.h"
#include "ui/AppTitle.h"
#include "ui/BrowserBridge.h"
#include "ui/ClipboardGuard.h"
#include "ui/DetailPanel.h"
#include "ui/EditPanel.h"
#include "ui/EntryList.h"
#include "ui/MainForm.h"
#include "ui/WriteQuestions.h"

// What the window shows: the list, the entry in the detail panel, and Create's caption.

void Main::SetEncryptFileButton()
{
    m_form->ShowEncrypted(m_state.IsEncrypted);
}

void Main::UpdatePassList()
{
    m_list->Refill(m_state.PassData);
    m_browser->EntriesChanged();
}

void Main::DisplayItem(const QString &iKey)
{
    m_detail->Show(iKey);
}

void Main::DisplaySelected()
{
    if (const std::optional<QString> key = m_list->CurrentKey())
        DisplayItem(*key);
    else
        m_detail->Clear();
}

void Main::maskSecrets()
{
    m_detail->Mask();
    if (m_edit)
        m_edit->Mask();
}


// The commands that change the entries. Each validates, writes the changed
// collection, and only then adopts it, so a refusal or a failed write leaves
// everything (memory, list, edit panel, file) as it was.

void Main::showEditPanel()
{
    maskSecrets();
    m_detail->SetVisible(false);
    edit().Open();
}

void Main::closeEditPanel()
{
    m_detail->SetVisible(true);
    if (m_edit)
        m_edit->Close();
}

void Main::onAdd()
{
    if (!settleUnsavedEdit())
        return;
    edit().StartAdding();
    showEditPanel();
}

void Main::onEdit()
{
    const PassCol::ItemPtr item = m_detail->ShownItem();
    if (!item)
        return;
    edit().StartEditing(*item);
    showEditPanel();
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

void Main::onSave()
{
    const QString site = m_edit->Site();
    if (site.isEmpty())
        return;
    if (m_edit->RefuseLineBreaks() || m_edit->RefuseInvalidOtp())
        return;
    const PassItem entry = m_edit->EditedItem();
    const QString stillThere = QStringLiteral("Everything you typed is still in the edit panel.");

    if (const auto stored = StoredLine::Checked(entry, m_state.Format()); !stored) {
        m_platform.Ask(QStringLiteral("This entry is too long.\n\n%1\n\n%2")
                               .arg(stored.error().reason, stillThere),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        return;
    }

    PassCol candidate = m_state.PassData;
    if (m_edit->EditKey())
        candidate.Remove(*m_edit->EditKey());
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
    if (!m_writes->WriteEntries(candidate, key, stillThere))
        return;
    m_state.PassData = std::move(candidate);
    SetEncryptFileButton();
    UpdatePassList();
    m_list->SelectRow(site);
    DisplayItem(site);
    closeEditPanel();
    m_list->FocusList();
}

void Main::onCancel()
{
    closeEditPanel();
}

void Main::onDelete()
{
    const PassCol::ItemPtr found = m_detail->ShownItem();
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
    const QString notDeleted = QStringLiteral("The entry has not been deleted.");
    if (!m_writes->WriteEntries(candidate, writeKey, notDeleted))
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

// An open edit with changes is not left by Close, the window's close box or
// Add without a question. A lock asks nothing: the panel keeps its texts
// until the window is unlocked; only ending the program from the locked
// dialog asks before they are lost.
bool Main::settleUnsavedEdit()
{
    if (!m_edit || !m_edit->Changed())
        return true;
    const QString site = m_edit->Site();
    enum { Save, Discard, Cancel };
    // Cancel is the default: Enter or Escape never loses the edit.
    const int choice = m_platform.Choose(
            QStringLiteral("Save the changes to %1?")
                    .arg(site.isEmpty() ? QStringLiteral("the new entry") : site),
            {QStringLiteral("&Save"), QStringLiteral("&Discard"), QStringLiteral("Cancel")},
            Cancel, Cancel, AppTitle);
    if (choice == Discard)
        return true;
    if (choice != Save)
        return false;
    if (site.isEmpty()) {
        m_platform.Ask(QStringLiteral("An entry is saved under its site, and the site is empty."
                                      "\n\nType the site in the edit panel, then save. Nothing "
                                      "has been saved."),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        m_edit->FocusSite();
        return false;
    }
    onSave();
    // Save closes the edit panel once the entry is written; a refusal or a
    // failed write leaves it open, and then nothing else happens.
    return !editOpen();
}

// Another program changed Data.txt and the window read it again.
void Main::showEntriesAgain()
{
    const std::optional<QString> shown = m_detail->ShownKey();
    UpdatePassList();
    if (shown && m_state.PassData.Contains(*shown)) {
        m_list->SelectRow(*shown);
        DisplayItem(*shown);
    } else {
        DisplaySelected();
    }
}

void Main::followOpenEdit()
{
    if (!editOpen() || !m_edit->EditKey())
        return;
    const QString key = *m_edit->EditKey();
    const auto found = m_state.PassData.Item(key);
    if (!found) {
        onCancel();
        return;
    }
    if (Merge::SameEntry(*found.value(), m_edit->StartValues()))
        return;
    DisplayItem(key);
    onEdit();
}
