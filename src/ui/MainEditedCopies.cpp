// Copies of what is being edited or found: the password in the edit panel
// (Ctrl+C inside it, masked or shown, and its copy button), the edit panel's
// values by key while it is open, and the find's match by Ctrl+C in the find
// box. Every one goes through the clipboard guard, as a secret that clears.
#include "ui/Main.h"

#include "ui/EventHook.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/PassFilterModel.h"
#include "ui/PassListModel.h"
#include "ui/ToolIcons.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace MainGeometry;

void Main::buildEditedCopies()
{
    // In the frame's spare margin left of the password box, as in the detail panel.
    const QRect ePwdRect = m_ePwd->geometry();
    m_copyEPwd = FormParts::toolButton(m_frame2, QStringLiteral("CopyEPwd"), ToolIcons::Copy(),
                                       QStringLiteral("Copy the password (Ctrl+C)"),
                                       QRect(ePwdRect.left() - ToolWidth - 1, ePwdRect.top(),
                                             ToolWidth, ePwdRect.height()));
    m_copyEPwd->setEnabled(!m_ePwd->text().isEmpty());
    connect(m_copyEPwd, &QToolButton::clicked, this,
            [this] { copyFrom(editedItem(), EntryField::PassWord); });
    connect(m_ePwd, &QLineEdit::textChanged, m_copyEPwd,
            [this](const QString &text) { m_copyEPwd->setEnabled(!text.isEmpty()); });

    // The box's own copy would put a shown password on the clipboard for
    // good, and a masked one not at all: the whole password goes as a secret.
    EventHook::On(m_ePwd, QEvent::KeyPress, [this](QEvent *event) {
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            copyFrom(editedItem(), EntryField::PassWord);
            return true;
        }
        return false;
    });
}

void Main::copyByKey(EntryField field)
{
    if (m_frame2->isHidden())
        copyField(field);
    else
        copyFrom(editedItem(), field);
}

