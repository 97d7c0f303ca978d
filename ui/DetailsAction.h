#pragma once

#include <QAction>

#include <filesystem>

class QLabel;

namespace cpugauge {

class DetailsDialog;

// "Details…" on the CPU Type result's context menu: opens the processor's details, read when
// asked for.
class DetailsAction : public QAction {
    Q_OBJECT
public:
    // root: where Linux's files are read below; this machine's own way when empty.
    explicit DetailsAction(QWidget *dialogParent, std::filesystem::path root = {});

    // Puts the action on label's context menu, made by its ResultMenu.
    static DetailsAction *AddTo(QLabel *label, QWidget *dialogParent);

    // The dialog opened last, while it is open.
    DetailsDialog *Dialog() const { return FDialog; }

private:
    void Open();

    QWidget *FDialogParent;
    std::filesystem::path FRoot;
    DetailsDialog *FDialog = nullptr;
};

} // namespace cpugauge
