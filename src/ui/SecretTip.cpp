#include "ui/SecretTip.h"

#include "ui/FixedPitchFont.h"

#include <QToolTip>
#include <QWidget>

namespace SecretTip {

QString For(const QString &secret)
{
    const QString family = FixedPitchFont().family();
    // On one line, as typed: a break at a "-" would look like part of it.
    return QStringLiteral("<p style=\"white-space:pre; font-family:'%1'\">%2</p>")
            .arg(family.toHtmlEscaped(), secret.toHtmlEscaped());
}

void Set(QWidget *widget, const QString &secret)
{
    const QString before = widget->toolTip();
    const QString tip = secret.isEmpty() ? QString() : For(secret);
    if (tip == before)
        return;
    if (!before.isEmpty() && QToolTip::isVisible() && QToolTip::text() == before)
        QToolTip::hideText();
    widget->setToolTip(tip);
}

} // namespace SecretTip
