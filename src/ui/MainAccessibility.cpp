// The names screen readers say for the window's controls. Each designed
// caption labels the value or box beside it; the captions keep their text, so
// no access key is added or changed.
#include "ui/Main.h"

#include "ui/AccessibleRoles.h"
#include "ui/ClickableLabel.h"
#include "ui/MaskedLabel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

void Main::nameControls()
{
    AccessibleRoles::Install();
    const std::pair<QWidget *, const char *> captions[] = {
            {m_frame1, "Label1"}, {m_frame1, "Label2"}, {m_frame1, "Label3"}, {m_frame1, "Label4"},
            {m_frame2, "Label8"}, {m_frame2, "Label7"}, {m_frame2, "Label6"}, {m_frame2, "Label5"}};
    QWidget *const labelled[] = {m_site, m_userName, m_pwd, m_url, m_eSite, m_eUserName, m_ePwd, m_eURL};
    for (size_t i = 0; i < std::size(captions); ++i) {
        auto *caption = captions[i].first->findChild<QLabel *>(
                QString::fromLatin1(captions[i].second), Qt::FindDirectChildrenOnly);
        if (caption)
            caption->setBuddy(labelled[i]);
    }

    // Without a name of their own, a box or a button in a frame would be
    // called by the frame's title.
    m_pwd->setAccessibleName(QStringLiteral("Password"));
    m_copyUserName->setAccessibleName(QStringLiteral("Copy the user name"));
    m_copyPwd->setAccessibleName(QStringLiteral("Copy the password"));
    m_showPwd->setAccessibleName(QStringLiteral("Show the password"));
    m_copyUrl->setAccessibleName(QStringLiteral("Copy the address"));
    m_eSite->setAccessibleName(QStringLiteral("Site"));
    m_eUserName->setAccessibleName(QStringLiteral("User name"));
    m_ePwd->setAccessibleName(QStringLiteral("Password"));
    m_eURL->setAccessibleName(QStringLiteral("Address"));
    m_copyEPwd->setAccessibleName(QStringLiteral("Copy the password being edited"));
}
