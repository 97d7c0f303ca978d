#pragma once

#include <QAccessibleWidget>

namespace cpugauge {

class TUrlLabel;

// What a screen reader and AT-SPI see of a TUrlLabel: a link, named by its caption, with a press
// action that opens it as a click does.
class TUrlLabelAccessible : public QAccessibleWidget {
public:
    explicit TUrlLabelAccessible(TUrlLabel *label);

    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    TUrlLabel *Label() const;
};

// Registers the interface with Qt's accessibility, once per process.
void InstallUrlLabelAccessibleFactory();

} // namespace cpugauge
