#pragma once

// The form helpers that open windows of the information screens: the sheet printing and the
// calendar.

#include <QString>

class QDateEdit;

namespace ui {
class Sheet;
}

namespace vqm {

// Hands the sheet to the sheet-print window and shows it modally.
void sheetprint(ui::Sheet& sheet, const QString& header, const QString& caption);

// Opens the calendar for a date input (lngCalMin, lngCalMax, datCalDate) and returns the
// calendar's Cancel: false when a day was chosen, which is then in datCalDate. A date edit
// that shows its special value text at its earliest date counts as empty.
bool caleset(QDateEdit& control);
// The same for the active cell of a sheet when it is a date cell.
bool caleset(ui::Sheet& sheet);

}  // namespace vqm
