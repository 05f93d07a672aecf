#include "ui/GenerateButton.h"

#include "crypto/PasswordGenerator.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QShortcut>

GenerateButton::GenerateButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("Generate"));
    setText(QStringLiteral("&Generate"));
    setToolTip(QStringLiteral("Fill in a new random password (Ctrl+G)"));
    setPopupMode(QToolButton::MenuButtonPopup);
    setFocusPolicy(Qt::TabFocus);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("GenerateMenu"));
    m_lengths = new QActionGroup(menu);
    for (int length : {16, 24, 32, 64}) {
        QAction *a = menu->addAction(QStringLiteral("%1 characters").arg(length));
        a->setObjectName(QStringLiteral("Length%1").arg(length));
        a->setCheckable(true);
        a->setData(length);
        a->setChecked(length == PasswordGenerator::DefaultLength);
        m_lengths->addAction(a);
    }
    menu->addSeparator();
    m_symbols = menu->addAction(QStringLiteral("With symbols"));
    m_symbols->setObjectName(QStringLiteral("WithSymbols"));
    m_symbols->setCheckable(true);
    m_withoutLookalikes = menu->addAction(QStringLiteral("Without look-alikes (I l 1 O 0)"));
    m_withoutLookalikes->setObjectName(QStringLiteral("WithoutLookalikes"));
    m_withoutLookalikes->setCheckable(true);
    setMenu(menu);

    auto *menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this);
    menuKey->setObjectName(QStringLiteral("GenerateMenuKey"));
    menuKey->setContext(Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, &QToolButton::showMenu);
}

int GenerateButton::Length() const
{
    const QAction *checked = m_lengths->checkedAction();
    return checked ? checked->data().toInt() : PasswordGenerator::DefaultLength;
}

QString GenerateButton::NewPassword() const
{
    return PasswordGenerator::Generate(
            Length(), {.symbols = m_symbols->isChecked(),
                       .withoutLookalikes = m_withoutLookalikes->isChecked()});
}
