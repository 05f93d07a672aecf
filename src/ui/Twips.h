#pragma once

#include <QRect>

// Window places and sizes are given in twips: 15 to a logical pixel.
namespace Twips {

constexpr int PerPixel = 15;

constexpr QRect Rect(int left, int top, int width, int height)
{
    return QRect(left / PerPixel, top / PerPixel, width / PerPixel, height / PerPixel);
}

} // namespace Twips
