#include "ui/ToolIcons.h"

#include <QPainter>
#include <QPixmap>

namespace ToolIcons {

QIcon Copy()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.5));
    p.setBrush(QColor(236, 240, 245));
    p.drawRoundedRect(QRectF(4, 4, 16, 19), 2.5, 2.5);
    p.drawRoundedRect(QRectF(12, 10, 16, 19), 2.5, 2.5);
    return QIcon(pixmap);
}

} // namespace ToolIcons
