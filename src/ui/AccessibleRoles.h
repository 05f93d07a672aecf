#pragma once

// The roles screen readers should see for widgets whose Qt class suggests
// another: the main window (a plain widget) is a window, the master-password
// dialog (another) a dialog, and the status line (a label) a status bar.
namespace AccessibleRoles {

// Installs the roles once; later calls do nothing.
void Install();

} // namespace AccessibleRoles
