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
// Within that strip, under each panel: the notes take the left part under
// their caption; the one-time column stands under Close and reaches the
// frame's right edge.
constexpr int StripMargin = 8;
constexpr int OtpColumnWidth = 97;
constexpr int StripCaptionHeight = 14;
constexpr int StripBoxTop = 17;
constexpr int StripBoxHeight = NotesStripHeight - StripBoxTop - 4;
// A small tool button in a frame's spare margin, beside a value.
constexpr int ToolWidth = 14;

} // namespace MainGeometry
