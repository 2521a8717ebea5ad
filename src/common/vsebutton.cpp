/*
 * Translates Qt mouse and key events into the button and shift codes of the older event model and
 * hands them to a VseButton's optional onMouseDown and onMouseUp handlers. Mouse presses and
 * releases reach QPushButton first; the handler then gets the codes and the position rounded to
 * whole pixels. Enter and Space without modifiers never reach QPushButton and become keyboard
 * events with all four arguments zero.
 */
#include "common/vsebutton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vqm {

int vbButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 8;
  }
}

int vbShift(Qt::KeyboardModifiers modifiers) {
  // Each held modifier sets its own bit, so Shift+Ctrl gives 3.
  return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
         (modifiers & Qt::AltModifier ? 4 : 0);
}

bool withoutShiftKeys(const QKeyEvent& event) { return vbShift(event.modifiers()) == 0; }

VseButton::VseButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
}

void VseButton::mousePressEvent(QMouseEvent* event) {
  QPushButton::mousePressEvent(event);
  if (onMouseDown) {
    const QPoint p = event->position().toPoint();
    onMouseDown(vbButton(event->button()), vbShift(event->modifiers()), p.x(), p.y());
  }
}

void VseButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  if (onMouseUp) {
    const QPoint p = event->position().toPoint();
    onMouseUp(vbButton(event->button()), vbShift(event->modifiers()), p.x(), p.y());
  }
}

void VseButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && withoutShiftKeys(*event)) {
    if (onMouseUp) onMouseUp(0, 0, 0, 0);
    return;
  }
  if (key == Qt::Key_Space && withoutShiftKeys(*event)) {
    // Auto-repeats are ignored, so holding Space sends a single mouse-down.
    if (!event->isAutoRepeat() && onMouseDown) onMouseDown(0, 0, 0, 0);
    return;
  }
  QPushButton::keyPressEvent(event);
}

void VseButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && withoutShiftKeys(*event)) {
    if (!event->isAutoRepeat() && onMouseUp) onMouseUp(0, 0, 0, 0);
    return;
  }
  QPushButton::keyReleaseEvent(event);
}

bool releasedOnButton(int button, int x, int y, const QWidget& on) {
  // Edges count: on a button 75 pixels wide, x = 75 is still a click.
  return (button == 0 || button == 1) && x >= 0 && x <= on.width() && y >= 0 && y <= on.height();
}

}  // namespace vqm
