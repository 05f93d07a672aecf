#pragma once

#include "ui/Twips.h"

#include <QSize>

namespace MainGeometry {

// The designed client area; the window opens at it plus the strips below, and
// never gets smaller.
constexpr QSize DesignSize = Twips::Rect(0, 0, 5580, 3840).size();
// The strip below the designed controls: the find field and the status line
// on one row; the notice on a second row while there is one.
constexpr int StripRowHeight = 26;
constexpr int NoticeRowHeight = 18;
// Between the bottom buttons and that strip: an entry's notes and one-time password.
constexpr int NotesStripHeight = 84;
// A small tool button in a frame's spare margin, beside a value.
constexpr int ToolWidth = 14;

} // namespace MainGeometry
