#pragma once

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vqm {

// The calendar window: offers the days lngCalMin to lngCalMax starting at datCalDate; OK
// puts the chosen day into datCalDate and clears Cancel.
class D010F : public QDialog {
 public:
  explicit D010F(QWidget* parent = nullptr);

  void ok();  // VSEBtn(0)

  bool Cancel = true;

 private:
  QVBoxLayout layout_;
  QHBoxLayout buttons_;

 public:
  QCalendarWidget CSCalendar;
  QPushButton okButton;
  QPushButton cancelButton;
};

}  // namespace vqm
