#pragma once

#include <QLabel>
#include <QStringList>

// The estimated strength of a password being chosen, in a word or a short
// line, coloured from red (very weak) to green (strong), with the estimate
// in its tooltip. Hidden while there is no password.
class StrengthLabel : public QLabel {
    Q_OBJECT
public:
    // Word: "Good", for a narrow place. Line: "Strength: good".
    enum class Wording { Word, Line };

    explicit StrengthLabel(Wording wording, QWidget *parent = nullptr);

    // contextWords: the site and the user name beside the password.
    void ShowFor(const QString &password, const QStringList &contextWords = {});

private:
    Wording m_wording;
};
