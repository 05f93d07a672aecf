#include "ui/StatusLine.h"

#include "ui/AccessibleRoles.h"
#include "ui/PlainText.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>

StatusLine::StatusLine(QWidget *parent) : QLabel(parent)
{
    AccessibleRoles::Install();
    QLabel::setTextFormat(Qt::PlainText);
    setAccessibleName(QStringLiteral("Status"));
    m_clearTimer.setSingleShot(true);
    connect(&m_clearTimer, &QTimer::timeout, this, &StatusLine::clear);
}

void StatusLine::setText(const QString &text)
{
    put(text, true);
}

void StatusLine::Hold(const QString &text)
{
    put(text, false);
}

void StatusLine::clear()
{
    put(QString(), false);
}

void StatusLine::put(const QString &text, bool clearLater)
{
    if (clearLater && !text.isEmpty())
        m_clearTimer.start(m_clearDelay);
    else
        m_clearTimer.stop();
    QLabel::setText(text);
    refreshTip();
    // Screen readers hear of every message, the same one again too.
    if (accessibleDescription() != text) {
        setAccessibleDescription(text);
    } else {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString StatusLine::shownText() const
{
    return PlainText::Elided(text(), font(), contentsRect().width());
}

void StatusLine::refreshTip()
{
    setToolTip(shownText() == text() ? QString() : PlainText::Tip(text()));
}

void StatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refreshTip();
}
