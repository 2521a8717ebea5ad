#include "screens/d010f.h"

#include "common/state.h"
#include "text/dayserial.h"

namespace vqm {
namespace {

QDate dayOf(qint32 dayNumber) { return text::fromDaySerial(dayNumber).date(); }

}  // namespace

D010F::D010F(QWidget* parent)
    : QDialog(parent), okButton(QStringLiteral("OK")), cancelButton(QStringLiteral("ｷｬﾝｾﾙ")) {
  setWindowTitle(QStringLiteral("ｶﾚﾝﾀﾞｰ"));
  CSCalendar.setDateRange(dayOf(g().lngCalMin), dayOf(g().lngCalMax));
  CSCalendar.setSelectedDate(g().datCalDate);
  buttons_.addWidget(&okButton);
  buttons_.addWidget(&cancelButton);
  layout_.addWidget(&CSCalendar);
  layout_.addLayout(&buttons_);
  setLayout(&layout_);
  connect(&okButton, &QPushButton::clicked, this, [this] { ok(); });
  connect(&cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

void D010F::ok() {
  g().datCalDate = CSCalendar.selectedDate();
  Cancel = false;
  accept();
}

}  // namespace vqm
