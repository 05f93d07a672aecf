#pragma once

class QWidget;

// A ring in the highlight colour around a small button while it has the
// keyboard focus, drawn over whatever the button draws itself: the style's
// own mark is hard to see on a 14-pixel button, and the eye inside a text box
// draws none.
namespace FocusRing {

void Add(QWidget *button);

} // namespace FocusRing
