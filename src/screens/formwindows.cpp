/*
 * Opens the sheet-print and calendar windows for the information screens. Both caleset overloads
 * write the calendar's limits as day serials and its starting day into global state. openCalendar
 * then shows D010F modally and returns its Cancel, and any chosen day is left in datCalDate.
 */
#include "screens/formwindows.h"

#include "common/forms.h"

#include "common/placement.h"
#include "common/state.h"
#include "screens/d010f.h"
#include "screens/p900f.h"
#include "screens/sheetprint.h"
#include "text/dayserial.h"
#include "ui/sheet.h"

#include <QDateEdit>

namespace vqm {
namespace {

qint32 dayNumber(const QDate& date) {
  // An invalid limit becomes 0.
  return date.isValid() ? static_cast<qint32>(text::toDaySerial(date)) : 0;
}

QDate today() { return g().clock->now().date(); }

bool openCalendar() {
  D010F window;
  forml(&window, QStringLiteral("D010"));
  g().boxes.exec(window);
  // Cancel can still be read after exec returns because the window lives until this function ends.
  return window.Cancel;
}

}  // namespace

void sheetprint(ui::Sheet& sheet, const QString& header, const QString& caption) {
  // When memoryStop(10) returns true, the function leaves without opening the window.
  if (memoryStop(10)) return;
  // The window prints to the default printer, in its orientation, until the user chooses
  // another.
  P900F window;
  forml(&window, QStringLiteral("P900"));
  if (!caption.isEmpty()) window.setWindowTitle(caption);
  window.SS = &sheet;
  window.PrintHeader.setText(header);
  g().boxes.exec(window);
}

bool caleset(QDateEdit& control) {
  g().lngCalMax = dayNumber(control.maximumDate());
  g().lngCalMin = dayNumber(control.minimumDate());
  // E.g. a date edit that shows its special text at its minimum opens the calendar on today.
  const bool empty =
      !control.specialValueText().isEmpty() && control.date() == control.minimumDate();
  g().datCalDate = empty ? today() : control.date();
  return openCalendar();
}

bool caleset(ui::Sheet& sheet) {
  const int col = sheet.ActiveCol();
  const int row = sheet.ActiveRow();
  const int type = sheet.cellType(col, row);
  if (type == ui::CellTypeDate) {
    g().lngCalMax = dayNumber(sheet.dateMax(col, row));
    g().lngCalMin = dayNumber(sheet.dateMin(col, row));
    const QDate date =
        QDate::fromString(sheet.GetText(col, row).trimmed(), QStringLiteral("yyyy/M/d"));
    g().datCalDate = date.isValid() ? date : today();
  } else {
    // For any other cell the warning is shown, and the calendar still opens with whatever limits
    // and day were left in state.
    msgwarnSelect(QStringLiteral("vqmmodu"), 1, QStringLiteral("caleset"),
                  QStringLiteral("con.celltype"), QString::number(type));
  }
  return openCalendar();
}

}  // namespace vqm
