#pragma once

#include <QIcon>
#include <QString>

class QAction;
class QLineEdit;

// The eye that shows or hides a masked secret.
namespace RevealToggle {

QIcon EyeIcon();

// Masks edit and adds a checkable eye inside its right end that shows the text
// while it is checked. The action gets objectName.
QAction *AddTo(QLineEdit *edit, const QString &objectName);

} // namespace RevealToggle
