#pragma once

#include <QRect>

namespace os {

inline constexpr int kTwipsPerPixel = 15;

// The primary screen and its desktop work area (the screen without panels and task bars),
// in pixels; both empty without a screen.
struct ScreenInfo {
  QRect screen;
  QRect workArea;
};

ScreenInfo screenInfo();

}  // namespace os
