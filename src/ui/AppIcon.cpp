#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 86, 140));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    p.setBrush(QColor(236, 240, 245));
    p.drawEllipse(QPointF(32, 26), 9, 9);
    QPainterPath stem;
    stem.moveTo(27, 30);
    stem.lineTo(37, 30);
    stem.lineTo(40, 50);
    stem.lineTo(24, 50);
    stem.closeSubpath();
    p.drawPath(stem);
    return pixmap;
}

} // namespace

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(drawIcon(size));
    return icon;
}
