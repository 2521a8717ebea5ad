/*
 * Date-range dialog with two labelled date inputs on the left and OK and cancel buttons on the
 * right. OK calls M000LogDel with this window, and either button closes it. Each DateInput
 * suppresses its own calendar drop-down and calls onDropDown instead. The dialog routes that call
 * to ImDate_DropDown, which takes the date from the shared state's datCalDate unless caleset
 * reports true.
 */
#include "screens/m012f.h"

#include "common/forms.h"
#include "common/placement.h"
#include "common/state.h"
#include "screens/formwindows.h"
#include "screens/m000log.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaObject>
#include <QVBoxLayout>

namespace vqm {

DateInput::DateInput(QWidget* parent) : QDateEdit(parent) {
  setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
  setCalendarPopup(true);
  setCalendarWidget(&popup_);
  popup_.installEventFilter(this);
}

bool DateInput::eventFilter(QObject* watched, QEvent* event) {
  // The own drop-down is cancelled as it opens; the calendar window comes instead.
  if (watched == &popup_ && event->type() == QEvent::Show) {
    // Queued, so the popup is hidden only after its Show has been handled, and onDropDown runs
    // outside the event filter.
    QMetaObject::invokeMethod(
        this,
        [this] {
          popup_.window()->hide();
          if (onDropDown) onDropDown();
        },
        Qt::QueuedConnection);
  }
  return QDateEdit::eventFilter(watched, event);
}

M012F::M012F(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      label0_(QStringLiteral("開始日：")),
      label1_(QStringLiteral("終了日：")),
      ok_(QStringLiteral("OK")),
      cancel_(QStringLiteral("ｷｬﾝｾﾙ")) {
  setWindowTitle(QStringLiteral("日付範囲設定"));
  // Designed at 5505 x 1125 twips.
  resize(5505 / 15, 1125 / 15);
  auto* left = new QGridLayout(&VSE10);
  left->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 2; ++i) {
    left->addWidget(&Label(i), i, 0);
    left->addWidget(&ImDate(i), i, 1);
    // i is captured by value, so each input reports its own index.
    ImDate(i).onDropDown = [this, i] { ImDate_DropDown(i); };
  }
  auto* right = new QVBoxLayout(&VSEP);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(&ok_);
  right->addWidget(&cancel_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(&VSE10, 1);
  layout->addWidget(&VSEP);
  for (int i = 0; i < 2; ++i) {
    VSEBtn(i).onMouseUp = [this, i](int button, int shift, int x, int y) {
      VSEBtn_MouseUp(i, button, shift, x, y);
    };
  }
}

void M012F::ImDate_DropDown(int index) {
  DateInput& input = ImDate(index);
  // A true result from caleset leaves the input's date unchanged.
  if (caleset(input)) return;
  focusin(input);
  input.setDate(g().datCalDate);
}

void M012F::VSEBtn_MouseUp(int Index, int Button, int /*Shift*/, int X, int Y) {
  if (Index == 0 || Index == 1) {
    if (!releasedOnButton(Button, X, Y, VSEBtn(Index))) return;
    // Only index 0, OK, deletes; index 1 just closes.
    if (Index == 0) M000LogDel(*this);
  } else {
    msgwarnSelect(QStringLiteral("vqmm012"), 1, QStringLiteral("vsebtn_mouseup"),
                  QStringLiteral("index"), QString::number(Index));
  }
  // Reached after a valid release on either button, and also after the warning for any other
  // index.
  close();
}

void M012F::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  formminsize(this, 1500, 3600);
}

void M012F::keyPressEvent(QKeyEvent* event) {
  // Esc is swallowed here, so QDialog's own Esc handling never rejects the window.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void M012F::done(int result) {
  // formu runs with the section name on each path that ends in done, before the dialog finishes.
  formu(this, QStringLiteral("Mainte.M012"));
  QDialog::done(result);
}

}  // namespace vqm
