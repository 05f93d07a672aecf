#include "ui/AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

QAccessibleInterface *withRole(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == u"Main")
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == u"Login")
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    if (className == u"StatusLine")
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    return nullptr;
}

} // namespace

namespace AccessibleRoles {

void Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(withRole);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace AccessibleRoles
