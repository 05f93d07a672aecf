#pragma once

#include <QWidget>

// Controls outside a panel's frame that belong to it: the strip is shown
// while the panel is and hidden while it is hidden.
class PanelStrip : public QWidget {
    Q_OBJECT
public:
    PanelStrip(QWidget *panel, QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_panel;
};
