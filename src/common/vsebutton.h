#pragma once

#include <QPushButton>

#include <functional>

class QKeyEvent;

namespace vqm {

// The old events' button and shift codes: button 1 left, 2 right, 4 middle (8 another);
// shift 1 Shift, 2 Ctrl, 4 Alt.
int vbButton(Qt::MouseButton button);
int vbShift(Qt::KeyboardModifiers modifiers);
bool withoutShiftKeys(const QKeyEvent& event);

// The tool's buttons act on mouse-up, with the old event's arguments: button 1 left, 2 right,
// 4 middle, and 0 for a keyboard click; shift 1 Shift, 2 Ctrl, 4 Alt; X and Y in pixels
// inside the button. Enter (key-down) and Space (key-up) without shift keys are keyboard
// clicks at 0, 0; Space key-down is a mouse-down. QPushButton's own clicked is not used.
class VseButton : public QPushButton {
 public:
  using Handler = std::function<void(int button, int shift, int x, int y)>;

  explicit VseButton(const QString& caption = QString(), QWidget* parent = nullptr);
  QString Caption() const { return text(); }
  void setCaption(const QString& caption) { setText(caption); }

  Handler onMouseDown;
  Handler onMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

// True when a mouse-up counts as a click: left button or keyboard (0), released on the
// button, edges included.
bool releasedOnButton(int button, int x, int y, const QWidget& on);

}  // namespace vqm
