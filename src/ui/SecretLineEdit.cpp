#include "ui/SecretLineEdit.h"

#include "ui/RevealToggle.h"
#include "ui/SecretTip.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

SecretLineEdit::SecretLineEdit(const QString &eyeName, QWidget *parent) : QLineEdit(parent)
{
    m_eye = RevealToggle::AddTo(this, eyeName);
    // The box makes a tool button for the eye, which only the mouse reaches
    // unless it takes the focus from Tab.
    const auto buttons = findChildren<QToolButton *>();
    if (!buttons.isEmpty()) {
        m_eyeButton = buttons.front();
        m_eyeButton->setObjectName(eyeName + QStringLiteral("Button"));
        m_eyeButton->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_eye, &QAction::toggled, this, &SecretLineEdit::refreshTip);
    connect(this, &QLineEdit::textChanged, this, &SecretLineEdit::refreshTip);
}

void SecretLineEdit::refreshTip()
{
    const QString told = IsShown() ? text() : QString();
    SecretTip::Set(this, told);
    // Screen readers would read the tooltip's markup; they get the text instead.
    setAccessibleDescription(told);
}

bool SecretLineEdit::IsShown() const
{
    return m_eye->isChecked();
}

void SecretLineEdit::Forget()
{
    m_eye->setChecked(false);
    // setText, unlike clear, leaves no undo step that would bring the text back.
    setText(QString());
}

template <typename Handle>
void SecretLineEdit::masked(Handle handle)
{
    setEchoMode(QLineEdit::Password);
    handle();
    // The eye decides, even if the event toggled it.
    setEchoMode(IsShown() ? QLineEdit::Normal : QLineEdit::Password);
}

void SecretLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (IsShown()) {
        // What these keys do to a shown text, done without the PRIMARY copy
        // that follows every handled key.
        if (event == QKeySequence::Copy)
            copy();
        else if (event == QKeySequence::Cut && !isReadOnly())
            cut();
        else if (event == QKeySequence::Undo && !isReadOnly())
            undo();
        else if (event == QKeySequence::Redo && !isReadOnly())
            redo();
        else
            return masked([&] { QLineEdit::keyPressEvent(event); });
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SecretLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    masked([&] { QLineEdit::mouseReleaseEvent(event); });
}
