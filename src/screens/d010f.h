#pragma once

// The calendar window "ｶﾚﾝﾀﾞｰ": a month calendar offering the days lngCalMin to lngCalMax,
// opened on datCalDate, with a field and a scroll bar that move it by fiscal year (April to
// March, named by the year it begins in). OK puts the calendar's day into datCalDate and
// clears Cancel; ｷｬﾝｾﾙ, Esc or closing the window leaves both as they were.

#include "common/vsebutton.h"

#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QScrollBar>

namespace vqm {

// A day shown as its era year, "ggg ee年度". Up and down step a year; a typed era year (or
// Western year) is taken as soon as it can be read.
class FiscalYearEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit FiscalYearEdit(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QDate date() const { return date_; }
  // Shows the day; a programmatic change emits nothing.
  void setDate(const QDate& date);
  // The day brought into range while the user types: the text follows when the typing ends.
  void correct(const QDate& date);
  void setDateRange(const QDate& min, const QDate& max);
  QDate minimumDate() const { return min_; }
  QDate maximumDate() const { return max_; }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 signals:
  // The user changed the year (typed or stepped); date() holds the new day.
  void yearEdited();

 protected:
  StepEnabled stepEnabled() const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showDate();
  void typed(const QString& text);

  QDate date_;
  QDate min_;
  QDate max_;
  int typedYear_ = 0;
};

class D010F : public QDialog {
 public:
  explicit D010F(QWidget* parent = nullptr);

  void ok();      // VSEBtn(0)
  void cancel();  // VSEBtn(1)
  void VSEBtn_MouseUp(int Index, int Button, int Shift, int X, int Y);
  VseButton& VSEBtn(int index);

  bool Cancel = true;

  QFrame VSE10;
  FiscalYearEdit ImDate;
  QScrollBar VScroll{Qt::Vertical};
  QCalendarWidget CSCalendar;
  QFrame VSEP;

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void load();
  // The user moved the calendar to a day.
  void calendarChanged(const QDate& day);
  void showOnCalendar(const QDate& day);
  void fieldEdited();
  void scrollChanged(int value);
  // Brings a day into the calendar's range, with a beep when it had to.
  QDate withinCalendar(const QDate& day) const;

  VseButton okButton_;
  VseButton cancelButton_;
  QString scrollMark_;  // "Change" while the field's handler moves the scroll bar
};

// The fiscal year of a day, and the day with the same month and day in that year.
int fiscalYearOf(const QDate& day);
QDate fiscalForm(const QDate& day);

}  // namespace vqm
