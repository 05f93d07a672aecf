// What the edit panel holds, and the question before a changed edit is left
// by Close, the window's close box or Add. A lock asks nothing: the panel
// keeps its texts until the window is unlocked; only ending the program from
// the locked dialog asks before they are lost.
#include "ui/Main.h"

#include "entries/Merge.h"
#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "ui/AppTitle.h"
#include "ui/NotesBox.h"
#include "ui/SecretLineEdit.h"

#include <QGroupBox>
#include <QLineEdit>

PassItem Main::editedItem() const
{
    // While locked, the secrets are kept aside, not in their boxes.
    if (m_locked)
        return PassItem{m_eSite->text(), m_eUserName->text(), m_lockedEPwd, m_eURL->text(),
                        {},              m_lockedNotes,       m_lockedOtp};
    return PassItem{m_eSite->text(), m_eUserName->text(), m_ePwd->text(), m_eURL->text(),
                    {},              m_eNotes->Notes(),   m_eOtp->text()};
}

bool Main::editChanged() const
{
    return !m_frame2->isHidden() && !Merge::Identical(editedItem(), m_editStart);
}

bool Main::settleUnsavedEdit()
{
    if (!editChanged())
        return true;
    const QString site = m_eSite->text();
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
        m_eSite->setFocus();
        return false;
    }
    onSave();
    // Save closes the edit panel once the entry is written; a refusal or a
    // failed write leaves it open, and then nothing else happens.
    return m_frame2->isHidden();
}

bool Main::MayEndLocked()
{
    if (!m_locked || !editChanged())
        return true;
    const QString site = m_eSite->text();
    // No is the default: a stray Enter never loses the edit. Asked of the
    // desktop itself, since the locked window's questions are closed.
    return m_questions.Desktop().Ask(
                   QStringLiteral("Quit and lose the changes to %1?")
                           .arg(site.isEmpty() ? QStringLiteral("the new entry") : site),
                   PlatformServices::MB_YESNO | PlatformServices::MB_DEFBUTTON2
                           | PlatformServices::MB_ICONWARNING,
                   AppTitle)
            == PlatformServices::IDYES;
}
