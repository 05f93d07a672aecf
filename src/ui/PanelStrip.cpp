#include "ui/PanelStrip.h"

#include <QEvent>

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
