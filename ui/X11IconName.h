#pragma once

class QString;
class QWindow;

namespace cpugauge {

// Qt names a window's icon only in _NET_WM_ICON_NAME; taskbars older than the EWMH read
// WM_ICON_NAME. Sets the latter to match, on X11 and once the window exists; elsewhere nothing.
void SetX11IconName(QWindow *window, const QString &name);

} // namespace cpugauge
