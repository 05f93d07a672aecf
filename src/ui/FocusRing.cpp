#include "ui/FocusRing.h"

#include "ui/EventHook.h"

#include <QPainter>
#include <QWidget>

namespace FocusRing {

void Add(QWidget *button)
{
    EventHook::On(button, QEvent::Paint, [button](QEvent *event) {
        // The button paints itself first; the ring goes on top.
        static_cast<QObject *>(button)->event(event);
        if (button->hasFocus()) {
            QPainter p(button);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(button->palette().color(QPalette::Highlight), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(button->rect()).adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
        }
        return true;
    });
}

} // namespace FocusRing
