#pragma once

#include <QIcon>

// Small icons of the window's tool buttons, drawn so no image file has to ship.
namespace ToolIcons {

// Two sheets, one over the other: copy to the clipboard.
QIcon Copy();

} // namespace ToolIcons
