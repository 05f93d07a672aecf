#pragma once

#include <QIcon>

// Vaultrine's own icon, drawn at start so no image file has to ship.
QIcon AppIcon();
