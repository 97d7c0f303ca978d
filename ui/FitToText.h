#pragma once

class QWidget;

namespace cpugauge {

// Keeps a form's designed geometry where its font allows and gives way where a wider font would
// make text overlap or be cut: a button grows to hold its caption, a part that a wider neighbour
// on its left now reaches moves right of it, and the form widens to hold every part with the
// right margin of its design. With the designed font nothing moves.
void FitToText(QWidget *form, int rightMargin);

} // namespace cpugauge
