#pragma once

// The list of the user's copies of standard rows, "UpDate.Txt" in the work folder: one quoted
// item per line, CP932, CRLF. A table block is the table's name, then per listed row the lines
// "Key1" + L000, "Key2" + code, "Key3" + item code, "Key4" + start, "Key5" + end (dates as
// yyyy/MM/dd) and "List" + the rest, and "End " + the name.
//
// The file lives for one run and only this program reads it back, so a value's quotation
// marks, backslashes and line breaks are written as backslash escapes, and so are characters
// that CP932 would not give back ("\u" and four hex digits): a code or item code that holds
// them still finds its row again.

#include "text/error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace vqm {

QString updateListPath(const QString& workFolder);

// One line's text as the file holds it, and back (a line that is not a quoted item is taken as
// it stands).
QString quoteItem(const QString& text);
QString unquoteItem(const QString& line);

// The items of the file; a file that cannot be read raises the runtime error of its failure.
QStringList readUpdateList(const QString& path);
// Appends the items to the file (made when missing); the file is replaced as a whole, so a
// failed write leaves it as it was. A failure raises.
void appendUpdateList(const QString& path, const QStringList& items);

// A date as the list writes it; "" for Null.
QString listDate(const QVariant& value);

// One listed row as the block's lines set it.
struct ListedRow {
  qint32 l000 = 0;
  QString code;
  QString a004;
  QDateTime start;
  QDateTime end;
  QString list;  // the text after "List"
};

// Position after the line that equals name (the first one), or -1 when there is none.
qsizetype findBlock(const QStringList& items, const QString& name);

// Reads a block from position `from` to its "End " line or the end of the items, calling onRow
// for each "List" line. A line with another head gets the unexpected-value warning of
// caseNo (routine make10). A Key line that does not convert goes to onError, and the row it
// belongs to is not handed on.
void readBlock(const QStringList& items, qsizetype from, int caseNo,
               const std::function<void(const ListedRow&)>& onRow,
               const std::function<void(const text::RuntimeError&)>& onError);

}  // namespace vqm
