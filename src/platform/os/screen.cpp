#include "os/screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace os {

ScreenInfo screenInfo() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return {};
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  return {screen->geometry(), screen->availableGeometry()};
}

}  // namespace os
