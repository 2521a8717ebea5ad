#pragma once

// The maintenance-log page of the main window: one run of the log at a time, and the
// deletion of the records of a range of days. Both read and write the log through their own
// connection (slot slotLogView), never through the slot a run writes its records by.

#include <QStringList>

namespace vqm {

class M012F;
}  // namespace vqm

namespace ui {
class Sheet;
}

namespace vqm {

// The log grid as the main window's design lays it out: ten columns with their headings and
// widths, no rows.
void logGridDesign(ui::Sheet& grid);

// Fills the log grid SS(99) with one run of the maintenance log: index 0 the latest run, 30
// the run before the one shown, 31 the run after it.
void m000log(int index);

// The failure records (status 異常) of one run, one line each: the log page's cells joined by
// " | ", the line breaks of a cell as blanks. None when the log cannot be read.
QStringList failureLines(qint32 run);

// Opens the date-range window M012F on the days of the log's first and last records.
void M000LogRange();

// OK of M012F: deletes the records of the window's days, then shows the newest run.
void M000LogDel(M012F& window);

}  // namespace vqm
