#pragma once

#include <QAccessibleWidget>

namespace cpugauge {

class TPlusForm;

// What a screen reader and AT-SPI see of a TPlusForm: a window (AT-SPI's frame) while it is one.
// Qt gives a plain QWidget the client role whether or not it is a window, which AT-SPI shows as a
// filler panel; an MDI child stays the client of its sub-window.
class TPlusFormAccessible : public QAccessibleWidget {
public:
    explicit TPlusFormAccessible(TPlusForm *form);

    QAccessible::Role role() const override;
};

// Registers the interface with Qt's accessibility, once per process.
void InstallPlusFormAccessibleFactory();

} // namespace cpugauge
