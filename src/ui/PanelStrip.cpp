#include "ui/PanelStrip.h"

#include "ui/MainGeometry.h"

#include <QEvent>
#include <QLabel>

using namespace MainGeometry;

PanelStrip::PanelStrip(QWidget *panel, QWidget *parent) : QWidget(parent), m_panel(panel)
{
    setHidden(panel->isHidden());
    panel->installEventFilter(this);
}

// The panel shown or hidden itself, also while the window is hidden; the
// window hiding or showing leaves both as they were.
bool PanelStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        setHidden(m_panel->isHidden());
    return QWidget::eventFilter(watched, event);
}

std::pair<QLabel *, QLabel *> PanelStrip::AddCaptions(const QString &notesName,
                                                      const QString &notesText,
                                                      const QString &otpName,
                                                      const QString &otpText)
{
    m_notesCaption = new QLabel(notesText, this);
    m_notesCaption->setObjectName(notesName);
    m_otpCaption = new QLabel(otpText, this);
    m_otpCaption->setObjectName(otpName);
    return {m_notesCaption, m_otpCaption};
}

QRect PanelStrip::Place(const QRect &where, int column)
{
    setGeometry(where);
    const int notesWidth = column - 7 - StripMargin;
    m_notesCaption->setGeometry(StripMargin, 2, notesWidth, StripCaptionHeight);
    m_otpCaption->setGeometry(column, 2, OtpColumnWidth, StripCaptionHeight);
    return QRect(StripMargin, StripBoxTop, notesWidth, StripBoxHeight);
}
