#pragma once

#include <QEvent>
#include <QObject>

#include <functional>

// Lets a function see one type of a watched object's events before the object
// does; a true result consumes the event. The hook lives as long as the object.
class EventHook : public QObject {
public:
    using Handler = std::function<bool(QEvent *)>;

    static void On(QObject *watched, QEvent::Type type, Handler handler)
    {
        watched->installEventFilter(new EventHook(watched, type, std::move(handler)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == m_type && m_handler(event);
    }

private:
    EventHook(QObject *watched, QEvent::Type type, Handler handler)
        : QObject(watched), m_type(type), m_handler(std::move(handler))
    {
    }

    QEvent::Type m_type;
    Handler m_handler;
};
