/*
 * Gives each TUrlLabel a link-role accessibility interface, made by a factory that a
 * function-local static installs once. The interface falls back to the caption for its name and to
 * URL for its value, and adds a press action that clicks the label under the application's guard.
 */
#include "UrlLabelAccessible.h"

#include "Application.h"
#include "UrlLabel.h"

namespace cpugauge {

namespace {
QAccessibleInterface *Create(const QString &className, QObject *object)
{
    // Qt passes the full class name, namespace included; any other class gets nullptr.
    if (className == QLatin1String("cpugauge::TUrlLabel"))
        return new TUrlLabelAccessible(static_cast<TUrlLabel *>(object));
    return nullptr;
}
} // namespace

TUrlLabelAccessible::TUrlLabelAccessible(TUrlLabel *label)
    : QAccessibleWidget(label, QAccessible::Link)
{}

TUrlLabel *TUrlLabelAccessible::Label() const
{
    return static_cast<TUrlLabel *>(widget());
}

QString TUrlLabelAccessible::text(QAccessible::Text type) const
{
    const QString own = QAccessibleWidget::text(type);
    if (type == QAccessible::Name && own.isEmpty())
        return Label()->text();
    if (type == QAccessible::Value && own.isEmpty())
        return Label()->URL();
    return own;
}

QStringList TUrlLabelAccessible::actionNames() const
{
    return QAccessibleWidget::actionNames() << pressAction();
}

void TUrlLabelAccessible::doAction(const QString &actionName)
{
    if (actionName == pressAction())
        TApplication::Guard([this] { Label()->Click(); });
    else
        QAccessibleWidget::doAction(actionName);
}

void InstallUrlLabelAccessibleFactory()
{
    // Every label's constructor calls this, but the static's initializer runs once, so the factory
    // is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(&Create);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace cpugauge
