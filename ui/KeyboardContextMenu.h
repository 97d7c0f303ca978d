#pragma once

#include <QObject>

namespace cpugauge {

// Shift+F10 asks the focused widget for its context menu as the menu key does. Qt's X11 and
// Wayland plug-ins turn only the menu key into that request; a keyboard without one, and users
// of other desktops, expect Shift+F10. Installed on the application, it sees every key first.
class KeyboardContextMenu : public QObject {
    Q_OBJECT
public:
    explicit KeyboardContextMenu(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace cpugauge
