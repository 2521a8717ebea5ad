/*
 * Lets long work yield to Qt's event loop after running registered hooks, and shows a wait cursor
 * for a guard's lifetime.
 */
#include "ui/events.h"

#include "ui/msgbox.h"

#include <QApplication>
#include <QCursor>

#include <utility>

namespace ui {

void EventLoop::addBeforeYield(Hook hook) { beforeYield_.push_back(std::move(hook)); }

void EventLoop::doEvents() {
  // Hooks run in the order they were added, before any queued event is handled.
  for (const Hook& hook : beforeYield_) hook();
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

BusyCursor::BusyCursor() : active_(hasScreen()) {
  if (active_) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
  if (active_) QApplication::restoreOverrideCursor();
}

}  // namespace ui
