#pragma once

#include <QString>
#include <QStringList>

// How hard a password is to guess, as estimated by zxcvbn: dictionary words,
// names, keyboard patterns, dates, repeats and sequences count for little,
// random characters for much. One estimate for the window and `check` alike.
namespace Strength {

enum class Level { VeryWeak, Weak, Fair, Good, Strong };

struct Estimate {
    // About 2^bits guesses find the password.
    double bits = 0;
    Level level = Level::VeryWeak;
};

// The estimate of password. contextWords (the site, the user name) make a
// password that holds them weaker, since an attacker knows them too.
Estimate Of(const QString &password, const QStringList &contextWords = {});

// Weak enough that `check` reports it: very weak or weak.
bool IsWeak(const Estimate &estimate);

// "very weak", "weak", "fair", "good", "strong".
QString LevelName(Level level);

// "Strength: fair (about 2^52 guesses)".
QString Describe(const Estimate &estimate);

} // namespace Strength
