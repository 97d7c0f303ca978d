#include "PlusFormAccessible.h"

#include "Plus.h"

namespace cpugauge {

namespace {
// Qt asks for each class from the most derived one up, so the derived forms get it too.
QAccessibleInterface *CreatePlusFormAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("cpugauge::TPlusForm"))
        return new TPlusFormAccessible(static_cast<TPlusForm *>(object));
    return nullptr;
}
} // namespace

TPlusFormAccessible::TPlusFormAccessible(TPlusForm *form) : QAccessibleWidget(form) {}

QAccessible::Role TPlusFormAccessible::role() const
{
    return widget()->isWindow() ? QAccessible::Window : QAccessibleWidget::role();
}

void InstallPlusFormAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&CreatePlusFormAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace cpugauge
