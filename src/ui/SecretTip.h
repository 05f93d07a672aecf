#pragma once

#include <QString>

class QWidget;

// The tooltip of a revealed secret: the secret whole, in a fixed-pitch font,
// where I l 1 O 0 differ.
namespace SecretTip {

// The tooltip text for secret: escaped, so that it is never read as markup.
QString For(const QString &secret);

// Gives widget the tooltip of secret, or none when secret is empty. A tooltip
// of the widget still on screen goes when it changes, so that a secret masked
// again is not left showing.
void Set(QWidget *widget, const QString &secret);

} // namespace SecretTip
