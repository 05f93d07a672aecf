#include "ui/StatusLines.h"

#include "ui/ClipboardGuard.h"
#include "ui/MainGeometry.h"
#include "ui/PlainText.h"
#include "ui/StatusLine.h"

#include <QLabel>

using namespace MainGeometry;

StatusLines::StatusLines(QWidget *window) : QObject(window)
{
    m_strip = new QWidget(window);
    m_strip->setObjectName(QStringLiteral("Strip"));
    m_status = new StatusLine(m_strip);
    m_status->setObjectName(QStringLiteral("Status"));
    m_notice = new QLabel(m_strip);
    m_notice->setObjectName(QStringLiteral("Notice"));
    m_notice->setTextFormat(Qt::PlainText);
    QFont bold = m_notice->font();
    bold.setBold(true);
    m_notice->setFont(bold);
    QPalette warn = m_notice->palette();
    warn.setColor(QPalette::WindowText, QColor(170, 20, 20));
    m_notice->setPalette(warn);
    m_notice->hide();
}

void StatusLines::Say(const QString &text)
{
    m_status->setText(text);
}

// The window itself is not called: the guard clears the clipboard, and says
// so, while the window is destroyed.
void StatusLines::Follow(ClipboardGuard *clipboard)
{
    connect(clipboard, &ClipboardGuard::statusChanged, m_status,
            [status = m_status, guard = clipboard](const QString &text) {
                if (guard->IsCountingDown())
                    status->Hold(text);
                else
                    status->setText(text);
            });
}

void StatusLines::SetNotice(const QString &text)
{
    const bool had = HasNotice();
    m_notice->setText(text);
    SetNoticeTip(text.isEmpty() ? QString() : PlainText::Tip(text));
    m_notice->setVisible(!text.isEmpty());
    emit noticeRowChanged((text.isEmpty() ? 0 : NoticeRowHeight) - (had ? NoticeRowHeight : 0));
}

void StatusLines::SetNoticeTip(const QString &tip)
{
    m_notice->setToolTip(tip);
}

bool StatusLines::HasNotice() const
{
    return !m_notice->isHidden();
}

QString StatusLines::Notice() const
{
    return m_notice->text();
}

int StatusLines::Height() const
{
    return StripRowHeight + (HasNotice() ? NoticeRowHeight : 0);
}

void StatusLines::Place(int top, int width, int margin, int statusLeft)
{
    m_strip->setGeometry(0, top, width, Height());
    m_status->setGeometry(statusLeft, 5, width - statusLeft - 8, 17);
    const bool action = m_action && !m_action->isHidden();
    const int actionWidth = action ? m_action->sizeHint().width() + 4 : 0;
    m_notice->setGeometry(margin, StripRowHeight - 2, width - 2 * margin - actionWidth, 17);
    if (m_action)
        m_action->setGeometry(width - margin - actionWidth + 4, StripRowHeight - 3,
                              actionWidth - 4, NoticeRowHeight);
}
