/*
 * A timer started at construction polls every 10 ms for visible message boxes among the top-level
 * widgets. It records each box's caption, texts, icon, modality and width, passes the box to any
 * inspector, then closes it with Ok.
 */
#include "MessageBoxCatcher.h"

#include <QApplication>

MessageBoxCatcher::MessageBoxCatcher(QObject *parent) : QObject(parent), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &MessageBoxCatcher::Poll);
    // The timer also fires inside a box's own exec() loop, so the box is found while the caller is
    // still blocked.
    timer_->start(10);
}

void MessageBoxCatcher::Poll()
{
    for (auto *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        ++count_;
        caption_ = box->windowTitle();
        text_ = box->text();
        detailedText_ = box->detailedText();
        icon_ = box->icon();
        modal_ = box->isModal();
        width_ = box->width();
        if (inspect_)
            inspect_(*box);
        box->done(QMessageBox::Ok);
    }
}
