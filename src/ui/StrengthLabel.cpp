#include "ui/StrengthLabel.h"

#include "crypto/Strength.h"

namespace {

QColor colourOf(Strength::Level level)
{
    switch (level) {
    case Strength::Level::VeryWeak:
    case Strength::Level::Weak:
        return QColor(170, 20, 20);
    case Strength::Level::Fair:
        return QColor(150, 90, 0);
    case Strength::Level::Good:
    case Strength::Level::Strong:
        break;
    }
    return QColor(0, 115, 40);
}

} // namespace

StrengthLabel::StrengthLabel(Wording wording, QWidget *parent) : QLabel(parent), m_wording(wording)
{
    setTextFormat(Qt::PlainText);
    hide();
}

void StrengthLabel::ShowFor(const QString &password, const QStringList &contextWords)
{
    if (password.isEmpty()) {
        clear();
        setToolTip(QString());
        hide();
        return;
    }
    const Strength::Estimate estimate = Strength::Of(password, contextWords);
    QString name = Strength::LevelName(estimate.level);
    if (m_wording == Wording::Word)
        name[0] = name[0].toUpper();
    setText(m_wording == Wording::Word ? name : QStringLiteral("Strength: ") + name);
    setToolTip(Strength::Describe(estimate));
    // A screen reader says what is estimated, not only the level.
    setAccessibleName(QStringLiteral("Password strength: ") + Strength::LevelName(estimate.level));
    QPalette coloured = palette();
    coloured.setColor(QPalette::WindowText, colourOf(estimate.level));
    setPalette(coloured);
    show();
}
