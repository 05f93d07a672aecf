#pragma once

#include <QFont>

// The windows are laid out in fixed places sized for the classic 8-point
// desktop face; a face of the same metrics keeps every caption unclipped.
QFont WindowFont(qreal pointSize = 8);
