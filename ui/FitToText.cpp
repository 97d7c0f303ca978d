/*
 * Widens each button to its caption, shifts direct children right where a left neighbour in the
 * same row now reaches them, and grows the form to the rightmost child plus the margin.
 */
#include "FitToText.h"

#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace cpugauge {

void FitToText(QWidget *form, int rightMargin)
{
    QList<QWidget *> parts;
    // Only direct children that are not windows take part; buttons are widened before the overlap
    // checks, so those checks see the new widths.
    for (auto *part : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!part->isWindow())
            parts << part;
    for (auto *button : form->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        button->resize(std::max(button->width(), button->sizeHint().width()), button->height());

    // Left to right, so that a part pushed on pushes the next one in its row.
    std::sort(parts.begin(), parts.end(),
              [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
    const int gap = form->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QWidget *part = parts[i];
        // Each part is tested against every part before it in x order, some of which may already
        // have moved, so one push carries along the row. Parts share a row when their vertical
        // spans overlap, and a space's width is kept between them.
        for (qsizetype j = 0; j < i; ++j) {
            const QRect left = parts[j]->geometry();
            const bool sameRow =
                left.top() <= part->geometry().bottom() && part->geometry().top() <= left.bottom();
            if (sameRow && left.right() + gap >= part->x())
                part->move(left.right() + 1 + gap, part->y());
        }
    }

    int right = 0;
    for (const auto *part : parts)
        right = std::max(right, part->geometry().right() + 1);
    // The form only ever grows here; it is never narrowed.
    if (right + rightMargin > form->width())
        form->resize(right + rightMargin, form->height());
}

} // namespace cpugauge
