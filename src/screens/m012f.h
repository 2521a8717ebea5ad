#pragma once

// The date-range window "日付範囲設定" of the log page: the days from ImDate(0) to ImDate(1)
// are deleted from the maintenance log by OK.

#include "common/vsebutton.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QLabel>

#include <functional>

namespace vqm {

// A date input whose drop-down opens the tool's calendar window in place of its own.
class DateInput : public QDateEdit {
 public:
  explicit DateInput(QWidget* parent = nullptr);

  std::function<void()> onDropDown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCalendarWidget popup_;
};

class M012F : public QDialog {
 public:
  explicit M012F(QWidget* parent = nullptr);

  QLabel& Label(int index) { return index == 0 ? label0_ : label1_; }
  DateInput& ImDate(int index) { return index == 0 ? date0_ : date1_; }
  VseButton& VSEBtn(int index) { return index == 0 ? ok_ : cancel_; }
  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);
  void ImDate_DropDown(int index);

  QFrame VSE10;
  QFrame VSEP;

  void done(int result) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The window has no key for Esc.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel label0_;
  QLabel label1_;
  DateInput date0_;
  DateInput date1_;
  VseButton ok_;
  VseButton cancel_;
};

}  // namespace vqm
