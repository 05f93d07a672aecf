#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "store/StoredLine.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/MaskedLabel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The commands that change the entries. Each validates, writes the changed
// collection, and only then adopts it, so a refusal or a failed write leaves
// everything (memory, list, edit panel, file) as it was.

void Main::showEditPanel()
{
    m_frame1->hide();
    m_frame2->show();
    m_eSite->setFocus();
}

void Main::onAdd()
{
    m_editKey.clear();
    m_eSite->clear();
    m_eUserName->clear();
    m_ePwd->clear();
    m_eURL->clear();
    showEditPanel();
}

void Main::onEdit()
{
    if (!m_state.PassData.Contains(m_site->text()))
        return;
    m_editKey = m_site->text();
    m_eSite->setText(m_site->text());
    m_eUserName->setText(m_userName->text());
    m_ePwd->setText(m_pwd->Caption());
    m_eURL->setText(m_url->text());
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

void Main::tellWriteFailed(const QString &reason, const QString &whatRemains)
{
    m_platform.Ask(QStringLiteral("Your change could not be saved.\n\n%1\n\n%2")
                           .arg(reason, whatRemains),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
}

bool Main::WriteEntries(const PassCol &entries, const StoreKey &key, const QString &whatRemains)
{
    Status written = m_state.WriteEncryptedFile(entries, key);
    if (!written && written.error().kind == ErrorKind::ChangedOnDisk) {
        const int choice = m_platform.Choose(
                QStringLiteral("Data.txt has been changed by another program since Vaultrine last "
                               "read or wrote it, so nothing has been written.\n\n"
                               "Reload: read the store from the file again. What you typed "
                               "stays, to be saved again.\n"
                               "Replace: write the entries shown here over the file; its "
                               "current version is kept as a backup.\n"
                               "Cancel: leave the file and your change as they are."),
                {QStringLiteral("&Reload"), QStringLiteral("Re&place..."), QStringLiteral("Cancel")},
                0, 2, AppTitle);
        if (choice == 0)
            reloadChangedFile();
        if (choice != 1 || !replaceChangedFile())
            return false;
        written = m_state.WriteEncryptedFile(entries, key, SharedState::Overwrite::KeepingBackup);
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
        selectRow(shown);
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
    const RecordLine::Fields fields{site, m_eUserName->text(), m_ePwd->text(), m_eURL->text()};
    const QString stillThere = QStringLiteral("Everything you typed is still in the edit panel.");

    const qsizetype storedLength = StoredLine::Length(fields);
    if (storedLength > StoredLine::MaxLength) {
        m_platform.Ask(QStringLiteral("This entry is too long: stored, it takes %1 characters, and "
                                      "an entry must stay under %2.\n\nShorten one of its "
                                      "fields and save again.")
                               .arg(storedLength)
                               .arg(StoredLine::MaxLength + 1),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        return;
    }

    PassCol candidate = m_state.PassData;
    if (!m_editKey.isEmpty())
        candidate.Remove(m_editKey);
    if (const auto added = candidate.Add(fields.Site, fields.UserName, fields.PassWord, fields.URL);
        !added) {
        m_platform.Ask(QStringLiteral("%1\n\nSite names must differ (letter case does not count). "
                                      "Choose another site name, or edit the existing entry.")
                               .arg(added.error().reason),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
        return;
    }
    if (refuseWithoutMasterPassword())
        return;
    if (!WriteEntries(candidate, m_state.CurrentKey(), stillThere))
        return;
    m_state.PassData = std::move(candidate);
    SetEncryptFileButton();
    UpdatePassList();
    selectRow(site);
    DisplayItem(site);
    m_frame1->show();
    m_frame2->hide();
}

void Main::onCancel()
{
    m_frame1->show();
    m_frame2->hide();
}

void Main::onDelete()
{
    const QString site = m_site->text();
    if (!m_state.PassData.Contains(site))
        return;
    const int answer = m_platform.Ask(
            QStringLiteral("Are you sure you wish to delete '") + site + QStringLiteral("'?"),
            PlatformServices::MB_YESNOCANCEL, QStringLiteral("Confirm Delete!"));
    if (answer != PlatformServices::IDYES)
        return;
    if (refuseWithoutMasterPassword())
        return;
    PassCol candidate = m_state.PassData;
    candidate.Remove(site);
    if (!WriteEntries(candidate, m_state.CurrentKey(), QStringLiteral("The entry has not been deleted.")))
        return;
    m_state.PassData = std::move(candidate);
    SetEncryptFileButton();
    UpdatePassList();
    DisplaySelected();
}

void Main::onClose()
{
    m_platform.EndProgram(0);
}
