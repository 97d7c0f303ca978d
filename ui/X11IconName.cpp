#include "X11IconName.h"

#include <QGuiApplication>
#include <QString>
#include <QWindow>

#if CPUGAUGE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace cpugauge {

void SetX11IconName(QWindow *window, const QString &name)
{
#if CPUGAUGE_HAVE_XCB
    // The offscreen platform answers to the X11 interface too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window || !window->handle())
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    // WM_ICON_NAME is a STRING: ISO Latin-1, as the ICCCM defines it.
    const QByteArray latin1 = name.toLatin1();
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()),
                        latin1.constData());
    xcb_flush(x11->connection());
#else
    Q_UNUSED(window);
    Q_UNUSED(name);
#endif
}

} // namespace cpugauge
