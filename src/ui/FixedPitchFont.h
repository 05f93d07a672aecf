#pragma once

#include <QFont>

// A fixed-pitch font for revealed secrets, where I l 1 O 0 differ. The
// system's fixed font comes first; when the monospace alias resolves to a
// proportional face (an installed font that claims the alias), a fixed-pitch
// family that is present takes its place.
QFont FixedPitchFont();
