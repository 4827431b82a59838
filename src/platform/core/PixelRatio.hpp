#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// Backing-store pixels per CSS pixel for a page's canvas: the device's pixel ratio (1 to
// kMaxPixelRatio), lowered so the store holds at most kPixelBudget pixels. A phone's GPU pays
// for every pixel it fills: a full 412 x 915 screen at 2.6 fits, a denser or bigger one draws
// this many and is scaled up a little by the browser. Kept here so the tests measure a CSS
// pixel as the page makes it.
inline constexpr double kMaxPixelRatio = 3.0;
inline constexpr double kPixelBudget = 2.6e6;

inline double CanvasPixelRatio(double cssWidth, double cssHeight, double devicePixelRatio) {
    double ratio = std::clamp(devicePixelRatio, 1.0, kMaxPixelRatio);
    const double area = cssWidth * cssHeight;
    if (area * ratio * ratio > kPixelBudget) ratio = std::max(1.0, std::sqrt(kPixelBudget / area));
    return ratio;
}

}  // namespace platform
