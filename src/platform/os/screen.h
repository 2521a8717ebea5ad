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

// Whether a display server answers where the environment points the toolkit: the X server of
// DISPLAY or the Wayland compositor of WAYLAND_DISPLAY. It only connects and hangs up, so it
// can be asked before the toolkit starts, which aborts the process when it finds no display;
// an X server on another host gets two seconds to answer.
bool displayAnswers();

}  // namespace os
